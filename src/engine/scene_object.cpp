/*
 * Implements the SceneObject queries on the first FrameMesh of a frame, the bounding-box
 * arithmetic, the splitting of an unskinned mesh into one subset per material, and CollectObjects.
 * SplitIntoClusters relies on OptimizeMesh's attribute sort. The first sort groups faces by
 * material so the ranges can be read. The second sort follows the rewrite of the attribute buffer
 * with cluster ids and rebuilds the attribute table for the new subsets.
 */
#include "engine/scene_object.h"

#include <algorithm>
#include <cstring>

namespace vm::engine {

void BoundingBox::Extend(const d3d::Vector3& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void BoundingBox::Extend(const BoundingBox& b) {
    Extend(b.min);
    Extend(b.max);
}

d3d::Vector3 BoundingBox::Centre() const {
    const d3d::Vector3 s = Size();
    // Midpoint of the box, e.g. min (-2, 0, 4) and max (6, 2, 4) give (2, 1, 4).
    return {min.x + s.x / 2, min.y + s.y / 2, min.z + s.z / 2};
}

bool SceneObject::HasNoMesh() const {
    // Only the head FrameMesh, the most recently attached one, is looked at; later meshes in the
    // chain are ignored.
    return !frame || !frame->meshes || (!frame->meshes->mesh && !frame->meshes->skinMesh);
}

bool SceneObject::IsSkinned() const { return frame && frame->meshes && frame->meshes->skinMesh; }

FrameMesh* SceneObject::GetFrameMesh() const { return HasNoMesh() ? nullptr : frame->meshes.get(); }

d3dx::Mesh* SceneObject::GetMesh() const { return HasNoMesh() ? nullptr : frame->meshes->mesh.get(); }

int SceneObject::OptimizeMesh(std::uint32_t flags) {
    d3dx::Mesh* mesh = GetMesh();
    if (!mesh) return 1;
    // No adjacency goes in: OptimizeInplace orders faces and vertices without it and would only carry it
    // through to an output that nobody reads, and building it was a tenth of the start-up's CPU.
    mesh->OptimizeInplace(flags, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

int SceneObject::SplitIntoClusters() {
    if (HasNoMesh() || IsSkinned() || !frame->meshes->mesh) return 0;
    FrameMesh& fm = *frame->meshes;
    d3dx::Mesh& mesh = *fm.mesh;
    OptimizeMesh(kOptimizeAttrSort);
    std::vector<std::int32_t> faceCluster(mesh.GetNumFaces(), -1);
    clusters.clear();
    std::int32_t nextId = 0;
    // After the attribute sort each range covers consecutive faces of one attribute, in ascending
    // attribute order.
    for (const d3dx::AttributeRange& range : mesh.attributeTable()) {
        MeshCluster c;
        c.id = nextId;
        c.material = static_cast<std::int32_t>(range.attribId);
        c.faceCount = static_cast<std::int32_t>(range.faceCount);
        for (std::uint32_t f = range.faceStart; f < range.faceStart + range.faceCount; ++f) {
            // Each face's three indices are looked up to grow the cluster's box in mesh space.
            for (std::size_t k = 0; k < 3; ++k) c.box.Extend(mesh.position(mesh.index(std::size_t{f} * 3 + k)));
            faceCluster[f] = nextId;
        }
        clusters.push_back(c);
        ++nextId;
    }
    bounds.Reset();
    for (const MeshCluster& c : clusters) bounds.Extend(c.box);
    std::uint32_t* attributes = nullptr;
    if (d3dx::failed(mesh.LockAttributeBuffer(0, &attributes))) return 0;
    // Every face takes its cluster id as its attribute. Example: faces on materials 0 and 3 become
    // clusters 0 and 1, and subsetMaterial becomes {0, 3}.
    for (std::size_t f = 0; f < faceCluster.size(); ++f) attributes[f] = static_cast<std::uint32_t>(faceCluster[f]);
    mesh.UnlockAttributeBuffer();
    // Sorted again so the attribute table describes the new ids.
    OptimizeMesh(kOptimizeAttrSort);
    fm.subsetCount = static_cast<std::uint32_t>(clusters.size());
    fm.subsetVisible.assign(clusters.size(), 1);
    fm.subsetMaterial.resize(clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i)
        fm.subsetMaterial[i] = static_cast<std::uint32_t>(clusters[i].material);
    return static_cast<int>(clusters.size());
}

namespace {

void Collect(SceneFrame* frame, std::vector<SceneObject>& list, const char* text) {
    for (SceneFrame* f = frame; f; f = f->sibling.get()) {
        const bool hasMesh = f->meshes && f->meshes->mesh;
        // With text given, an unnamed frame never matches; the test is a case-sensitive substring
        // search.
        const bool named = !text || (!f->name.empty() && f->name.find(text) != std::string::npos);
        // Skinned frames are included too, since their blended form sits in mesh.
        if (hasMesh && named) list.emplace_back(f);
        Collect(f->firstChild.get(), list, text);
    }
}

}  // namespace

int CollectObjects(XModel& model, std::vector<SceneObject>& list, const char* text) {
    list.clear();
    if (model.roots) Collect(model.roots->rootFrame.get(), list, text);
    return static_cast<int>(list.size());
}

}  // namespace vm::engine
