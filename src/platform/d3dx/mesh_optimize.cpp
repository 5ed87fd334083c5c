// In-place optimisation: faces sorted by attribute (stable, so the file's order survives within a
// subset), optionally reordered for the vertex cache inside each subset, then vertices renumbered in
// order of first use so that each subset reads a compact vertex range.

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "platform/d3dx/mesh.h"
#include "platform/d3dx/vertex_cache.h"

namespace vm::d3dx {

namespace {

// Reorders each run of equal attributes in `faces` (new -> old) for the vertex cache.
void cacheOrderRuns(const Mesh& mesh, const std::vector<std::uint32_t>& attributes, std::vector<std::uint32_t>& faces) {
    // The face count is taken from `faces`, which already holds the attribute-sorted order. Runs
    // of equal attributes are therefore contiguous.
    const auto faceCount = static_cast<std::uint32_t>(faces.size());
    // Maps each mesh vertex to its number inside the current run. kNoNeighbour marks a vertex that
    // has not been numbered yet. Entries are restored after each run, so the table is allocated
    // once.
    std::vector<std::uint32_t> localOf(mesh.GetNumVertices(), kNoNeighbour);
    std::vector<std::uint32_t> local, touched;
    for (std::uint32_t start = 0; start < faceCount;) {
        // Extends `end` past every following face with the same attribute as the first face of the
        // run.
        std::uint32_t end = start + 1;
        while (end < faceCount && attributes[faces[end]] == attributes[faces[start]]) ++end;
        // Local vertex numbers keep the work proportional to the subset, not the mesh.
        local.clear();
        touched.clear();
        for (std::uint32_t f = start; f < end; ++f)
            for (std::uint32_t k = 0; k < 3; ++k) {
                // Indices were range-checked by OptimizeInplace before this is called, so `v` is a
                // valid slot in localOf.
                const std::uint32_t v = mesh.index(3 * std::size_t{faces[f]} + k);
                if (localOf[v] == kNoNeighbour) {
                    // The first use of a vertex in the run gets the next local number. For
                    // example, run indices (9,4,9),(4,7,2) become local (0,1,0),(1,2,3).
                    localOf[v] = static_cast<std::uint32_t>(touched.size());
                    touched.push_back(v);
                }
                local.push_back(localOf[v]);
            }
        // `order` is treated as new-to-old positions within the run. orderForVertexCache sees only
        // the local indices and the run's vertex count.
        const std::vector<std::uint32_t> order = orderForVertexCache(local, static_cast<std::uint32_t>(touched.size()));
        // The run is copied before writing, because `faces` is overwritten in place and later
        // writes would clobber entries still to be read.
        const std::vector<std::uint32_t> run(faces.begin() + start, faces.begin() + end);
        for (std::size_t i = 0; i < order.size(); ++i) faces[start + i] = run[order[i]];
        // Only the entries this run set are reset, which keeps localOf all-unassigned for the next
        // run.
        for (std::uint32_t v : touched) localOf[v] = kNoNeighbour;
        start = end;
    }
}

}  // namespace

// Fails with kErrInvalidCall while any buffer is locked, and with kErrInvalidData on an
// out-of-range index. Both checks happen before anything is touched. faceRemap receives faceCount_
// entries and adjacencyOut receives 3 * faceCount_ entries.
Result Mesh::OptimizeInplace(std::uint32_t flags, const std::uint32_t* adjacencyIn, std::uint32_t* adjacencyOut,
                             std::uint32_t* faceRemap, std::vector<std::uint32_t>* vertexRemap) noexcept {
    if (vertexLocked_ || indexLocked_ || attributeLocked_) return kErrInvalidCall;
    if (!indicesInRange()) return kErrInvalidData;
    // Cache reordering works per attribute run, so requesting it also forces the attribute sort.
    const bool cache = (flags & (meshopt::kOptVertexCache | meshopt::kOptStripReorder)) != 0;
    const bool sort = cache || (flags & meshopt::kOptAttrSort) != 0;
    const bool compact = (flags & meshopt::kOptCompact) != 0;
    // Vertices are renumbered only when faces move or compaction is asked for, and never when
    // kOptIgnoreVerts is set. Otherwise the vertex order stays the identity.
    const bool moveVertices = (sort || compact) && (flags & meshopt::kOptIgnoreVerts) == 0;
    try {
        // 1. Face order (new -> old).
        std::vector<std::uint32_t> faces(faceCount_);
        // The face order starts as the identity. The stable sort keeps the file order among equal
        // attributes. Example: attributes [2,0,2,1] give faces [1,3,0,2].
        std::iota(faces.begin(), faces.end(), 0u);
        if (sort)
            std::stable_sort(faces.begin(), faces.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return attributes_[a] < attributes_[b]; });
        if (cache) cacheOrderRuns(*this, attributes_, faces);

        // 2. Vertex order (new -> old): first use in the new face order, unused ones after (or dropped).
        std::vector<std::uint32_t> vertices;
        // newOf is the inverse of `vertices` (old to new). kNoNeighbour means not yet placed.
        std::vector<std::uint32_t> newOf(vertexCount_, kNoNeighbour);
        if (moveVertices) {
            vertices.reserve(vertexCount_);
            // Vertices are numbered by first use in the new face order. Example: faces
            // (5,2,5),(7,2,0) give vertices [5,2,7,0], and newOf[5] = 0.
            for (std::uint32_t f : faces)
                for (std::uint32_t k = 0; k < 3; ++k) {
                    const std::uint32_t v = index(3 * std::size_t{f} + k);
                    if (newOf[v] == kNoNeighbour) {
                        newOf[v] = static_cast<std::uint32_t>(vertices.size());
                        vertices.push_back(v);
                    }
                }
            // Without compaction, unreferenced vertices keep their relative order after the used
            // ones. With compaction they are dropped; their newOf stays unset, but no index refers
            // to them.
            if (!compact)
                for (std::uint32_t v = 0; v < vertexCount_; ++v)
                    if (newOf[v] == kNoNeighbour) {
                        newOf[v] = static_cast<std::uint32_t>(vertices.size());
                        vertices.push_back(v);
                    }
        } else {
            // Identity mapping in both directions, so vertex data and indices are rewritten
            // unchanged.
            vertices.resize(vertexCount_);
            std::iota(vertices.begin(), vertices.end(), 0u);
            std::iota(newOf.begin(), newOf.end(), 0u);
        }

        // 3. Build the new buffers, then commit (nothing changes when an allocation fails).
        std::vector<std::uint8_t> newVertices(layout_.stride * vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            std::memcpy(newVertices.data() + i * layout_.stride, vertices_.data() + vertices[i] * layout_.stride,
                        layout_.stride);
        std::vector<std::uint32_t> newIndices(std::size_t{faceCount_} * 3);
        std::vector<std::uint32_t> newAttributes(faceCount_);
        // newFaceOf is the inverse of `faces` (old face to new face). Adjacency entries name old
        // faces, so they are renumbered through it.
        std::vector<std::uint32_t> newFaceOf(faceCount_);
        for (std::uint32_t i = 0; i < faceCount_; ++i) {
            newFaceOf[faces[i]] = i;
            newAttributes[i] = attributes_[faces[i]];
            for (std::uint32_t k = 0; k < 3; ++k)
                newIndices[3 * std::size_t{i} + k] = newOf[index(3 * std::size_t{faces[i]} + k)];
        }
        std::vector<std::uint32_t> newAdjacency;
        if (adjacencyOut != nullptr) {
            newAdjacency.assign(std::size_t{faceCount_} * 3, kNoNeighbour);
            // With no input adjacency, every edge of the output is reported as kNoNeighbour.
            if (adjacencyIn != nullptr)
                for (std::uint32_t i = 0; i < faceCount_; ++i)
                    for (std::uint32_t k = 0; k < 3; ++k) {
                        const std::uint32_t n = adjacencyIn[3 * std::size_t{faces[i]} + k];
                        // Any neighbour outside the face range, including kNoNeighbour itself,
                        // becomes kNoNeighbour.
                        newAdjacency[3 * std::size_t{i} + k] = n < faceCount_ ? newFaceOf[n] : kNoNeighbour;
                    }
        }

        vertices_ = std::move(newVertices);
        // The count follows `vertices`, so it shrinks when compaction dropped unused vertices.
        vertexCount_ = static_cast<std::uint32_t>(vertices.size());
        for (std::size_t i = 0; i < newIndices.size(); ++i) setIndex(i, newIndices[i]);
        attributes_ = std::move(newAttributes);
        // Marks the buffers as changed after the rewrite.
        deviceStale_ = true;
        if (adjacencyOut != nullptr) std::copy(newAdjacency.begin(), newAdjacency.end(), adjacencyOut);
        if (faceRemap != nullptr) std::copy(faces.begin(), faces.end(), faceRemap);
        if (vertexRemap != nullptr) *vertexRemap = std::move(vertices);

        // 4. A table can only describe faces grouped by attribute; unsorted faces get none.
        table_.clear();
        // Attributes are unsorted only when no sort was requested and the file order was not
        // already grouped. In that case the table stays empty.
        if (std::is_sorted(attributes_.begin(), attributes_.end())) {
            for (std::uint32_t f = 0; f < faceCount_;) {
                AttributeRange r;
                r.attribId = attributes_[f];
                r.faceStart = f;
                // lo starts at the largest value and hi at 0, so the first index sets both.
                std::uint32_t lo = kNoNeighbour, hi = 0;
                for (; f < faceCount_ && attributes_[f] == r.attribId; ++f)
                    for (std::uint32_t k = 0; k < 3; ++k) {
                        const std::uint32_t v = index(3 * std::size_t{f} + k);
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                r.faceCount = f - r.faceStart;
                r.vertexStart = lo;
                // Vertices are renumbered by first use, so a subset's range is compact. Example:
                // indices spanning 4 to 9 give vertexStart 4 and vertexCount 6.
                r.vertexCount = hi - lo + 1;
                table_.push_back(r);
            }
        }
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kOk;
}

// Clones with `options` and the current vertex format, then optimises the clone. `out` is set only
// when both steps succeed, and this mesh is left unchanged.
Result Mesh::Optimize(std::uint32_t flags, std::uint32_t options, const std::uint32_t* adjacencyIn,
                      std::uint32_t* adjacencyOut, std::uint32_t* faceRemap, std::vector<std::uint32_t>* vertexRemap,
                      std::unique_ptr<Mesh>& out) const noexcept {
    out.reset();
    std::unique_ptr<Mesh> copy;
    Result r = CloneMeshFVF(options, format_, copy);
    // A negative Result is a failure and is passed through unchanged.
    if (r < 0) return r;
    r = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (r < 0) return r;
    out = std::move(copy);
    return kOk;
}

}  // namespace vm::d3dx
