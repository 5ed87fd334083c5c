/*
 * Implements the CPU side of Mesh: creation, buffer locks, the attribute table, index access and
 * drawing through a caller's target. Create sizes zero-filled vertex, index and attribute storage
 * from the counts, the format's stride and the index width that k32Bit selects. Each lock hands
 * out a pointer into that storage and sets a flag that the matching unlock clears, and DrawSubset
 * refuses to draw while any flag is set. Unlocking vertices or indices marks the device copy
 * stale. A writable attribute lock empties the table, after which subsetRuns scans the per-face
 * ids instead.
 */
#include "platform/d3dx/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vm::d3dx {

namespace {
// Beyond this a 3 × faces index count or the buffers would overflow 32-bit counts.
constexpr std::uint32_t kMaxFaces = 1u << 28;
constexpr std::uint32_t kMaxVertices = 1u << 28;
}  // namespace

Result Mesh::Create(std::uint32_t faceCount, std::uint32_t vertexCount, std::uint32_t options, std::uint32_t format,
                    std::unique_ptr<Mesh>& out, d3d::Device* device) noexcept {
    // out is cleared first, so every failure path leaves it null.
    out.reset();
    VertexLayout layout;
    if (faceCount == 0 || vertexCount == 0 || faceCount > kMaxFaces || vertexCount > kMaxVertices ||
        !describeVertexFormat(format, layout))
        return kErrInvalidCall;
    // 16-bit indices reach only 0..65535, so 65536 is the largest vertex count they can address.
    if ((options & meshopt::k32Bit) == 0 && vertexCount > 65536) return kErrInvalidCall;
    try {
        // Constructed with new because the constructor is private, and std::make_unique cannot
        // reach it.
        std::unique_ptr<Mesh> mesh(new Mesh());
        mesh->faceCount_ = faceCount;
        mesh->vertexCount_ = vertexCount;
        mesh->options_ = options;
        mesh->format_ = format;
        mesh->layout_ = layout;
        mesh->device_ = device;
        mesh->vertices_.assign(layout.stride * vertexCount, 0);
        mesh->indices_.assign(std::size_t{faceCount} * 3 * mesh->indexSize(), 0);
        mesh->attributes_.assign(faceCount, 0);
        out = std::move(mesh);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kOk;
}

Result Mesh::LockVertexBuffer(std::uint32_t, void** data) noexcept {
    if (data == nullptr || vertexLocked_) return kErrInvalidCall;
    vertexLocked_ = true;
    *data = vertices_.data();
    return kOk;
}

Result Mesh::UnlockVertexBuffer() noexcept {
    if (!vertexLocked_) return kErrInvalidCall;
    vertexLocked_ = false;
    // The device copy is flagged for re-upload even if the caller only read, because the lock
    // cannot tell.
    deviceStale_ = true;
    return kOk;
}

Result Mesh::LockIndexBuffer(std::uint32_t, void** data) noexcept {
    if (data == nullptr || indexLocked_) return kErrInvalidCall;
    indexLocked_ = true;
    *data = indices_.data();
    return kOk;
}

Result Mesh::UnlockIndexBuffer() noexcept {
    if (!indexLocked_) return kErrInvalidCall;
    indexLocked_ = false;
    deviceStale_ = true;
    return kOk;
}

Result Mesh::LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data) noexcept {
    if (data == nullptr || attributeLocked_) return kErrInvalidCall;
    attributeLocked_ = true;
    // Only the table is dropped, not the ids; until a new table is set, DrawSubset finds subsets
    // by scanning attributes_.
    if ((flags & kLockReadOnly) == 0) table_.clear();
    *data = attributes_.data();
    return kOk;
}

Result Mesh::UnlockAttributeBuffer() noexcept {
    if (!attributeLocked_) return kErrInvalidCall;
    attributeLocked_ = false;
    return kOk;
}

Result Mesh::GetAttributeTable(AttributeRange* table, std::uint32_t* count) const noexcept {
    if (count == nullptr) return kErrInvalidCall;
    if (table != nullptr) {
        // *count is the caller's capacity on entry and the table size on exit: a capacity of 2
        // against a 5-entry table copies 2 entries and reports 5.
        const std::size_t n = std::min<std::size_t>(*count, table_.size());
        std::copy_n(table_.begin(), n, table);
    }
    *count = static_cast<std::uint32_t>(table_.size());
    return kOk;
}

Result Mesh::SetAttributeTable(const AttributeRange* table, std::uint32_t count) noexcept {
    if (count != 0 && table == nullptr) return kErrInvalidCall;
    for (std::uint32_t i = 0; i < count; ++i) {
        const AttributeRange& r = table[i];
        // The bounds are compared by subtraction so that start + count cannot wrap in 32 bits; the
        // first test keeps each subtraction from underflowing. All entries are checked before any
        // is stored, so a bad entry leaves the old table in place.
        if (r.faceStart > faceCount_ || r.faceCount > faceCount_ - r.faceStart || r.vertexStart > vertexCount_ ||
            r.vertexCount > vertexCount_ - r.vertexStart)
            return kErrInvalidCall;
    }
    try {
        table_.assign(table, table + count);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kOk;
}

std::uint32_t Mesh::index(std::size_t i) const noexcept {
    if (uses32BitIndices()) {
        std::uint32_t v;
        // memcpy reads from the byte vector without alignment or aliasing concerns; i must be
        // below 3 × faces.
        std::memcpy(&v, indices_.data() + 4 * i, 4);
        return v;
    }
    std::uint16_t v;
    std::memcpy(&v, indices_.data() + 2 * i, 2);
    return v;
}

void Mesh::setIndex(std::size_t i, std::uint32_t v) noexcept {
    if (uses32BitIndices()) {
        std::memcpy(indices_.data() + 4 * i, &v, 4);
    } else {
        // Values of 65536 and above are truncated, so 70000 would be stored as 4464; Create's
        // vertex limit keeps valid indices below that.
        const auto s = static_cast<std::uint16_t>(v);
        std::memcpy(indices_.data() + 2 * i, &s, 2);
    }
}

bool Mesh::indicesInRange() const noexcept {
    const std::size_t n = std::size_t{faceCount_} * 3;
    for (std::size_t i = 0; i < n; ++i)
        if (index(i) >= vertexCount_) return false;
    return true;
}

d3d::Vector3 Mesh::position(std::uint32_t vertex) const noexcept {
    d3d::Vector3 p;
    if (vertex >= vertexCount_) return p;
    // Reads the first bytes of the vertex, so the position must start each vertex; an out-of-range
    // vertex yields a default Vector3.
    std::memcpy(&p, vertices_.data() + layout_.stride * vertex, sizeof p);
    return p;
}

Result Mesh::subsetRuns(std::uint32_t attribId, std::vector<Run>& runs) const {
    runs.clear();
    auto add = [&](std::uint32_t faceStart, std::uint32_t faceCount) -> Result {
        // Vertex range from the indices themselves, so a stale or forged range cannot lead the device
        // outside the buffer.
        std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
        for (std::size_t i = std::size_t{faceStart} * 3; i < (std::size_t{faceStart} + faceCount) * 3; ++i) {
            const std::uint32_t v = index(i);
            if (v >= vertexCount_) return kErrInvalidData;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Each run has at least one face, so lo ≤ hi. For indices {4, 7, 5} this gives minVertex 4
        // and a vertex count of 4.
        runs.push_back({faceStart, faceCount, lo, hi - lo + 1});
        return kOk;
    };
    if (!table_.empty()) {
        for (const AttributeRange& r : table_) {
            if (r.attribId != attribId || r.faceCount == 0) continue;
            const Result res = add(r.faceStart, r.faceCount);
            if (res < 0) return res;
        }
        return kOk;
    }
    // No table: each run of consecutive faces with this id.
    for (std::uint32_t f = 0; f < faceCount_;) {
        if (attributes_[f] != attribId) {
            ++f;
            continue;
        }
        std::uint32_t end = f + 1;
        while (end < faceCount_ && attributes_[end] == attribId) ++end;
        const Result res = add(f, end - f);
        if (res < 0) return res;
        f = end;
    }
    return kOk;
}

Result Mesh::DrawSubset(std::uint32_t attribId, MeshDrawTarget& target) const noexcept {
    if (vertexLocked_ || indexLocked_ || attributeLocked_) return kErrInvalidCall;
    try {
        std::vector<Run> runs;
        const Result r = subsetRuns(attribId, runs);
        if (r < 0) return r;
        for (const Run& run : runs) {
            // Indices are passed unrebased, and minVertex and vertexCount only bound them. With
            // 16-bit indices and faceStart 10, the pointer starts 10 · 3 · 2 = 60 bytes in.
            const Result res = target.drawIndexedTriangles(
                format_, vertices_.data(), layout_.stride, run.minVertex, run.vertexCount,
                indices_.data() + std::size_t{run.faceStart} * 3 * indexSize(), uses32BitIndices(), run.faceCount);
            if (res < 0) return res;
        }
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kOk;
}

}  // namespace vm::d3dx
