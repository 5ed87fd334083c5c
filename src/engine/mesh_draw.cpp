/*
 * Draws a frame's mesh subset by subset, sending each subset's indexed triangles to the device as
 * user-pointer data through a DeviceDrawTarget handed to DrawSubset. DrawObject sets the world
 * transform from the frame's combined matrix and calls DrawFrameMesh. DrawFrameMesh passes skinned
 * meshes to DrawSkinned and otherwise binds each subset's material and texture before drawing it.
 * DrawWithOptions does the same for unskinned meshes, with materials and textures switchable and
 * an optional override material.
 */
#include "engine/mesh_draw.h"

#include "engine/skinning.h"

namespace vm::engine {

d3dx::Result DeviceDrawTarget::drawIndexedTriangles(std::uint32_t format, const void* vertices, std::size_t stride,
                                                    std::uint32_t minVertex, std::uint32_t vertexCount,
                                                    const void* indices, bool indices32, std::uint32_t primitiveCount) {
    // Indices are 16- or 32-bit according to indices32; a failure setting the vertex format
    // returns before anything is drawn.
    if (d3dx::Result r = device_.SetVertexShader(format); d3dx::failed(r)) return r;
    return device_.DrawIndexedPrimitiveUP(d3d::PrimitiveType::TriangleList, minVertex, vertexCount, primitiveCount,
                                          indices, indices32 ? d3d::Format::Index32 : d3d::Format::Index16, vertices,
                                          static_cast<std::uint32_t>(stride));
}

d3dx::Result DrawFrameMesh(XModel& model, FrameMesh& fm) {
    if (!model.device || !fm.mesh) return d3dx::kOk;
    d3d::Device& device = *model.device;
    DeviceDrawTarget target(device);
    if (fm.skinMesh) return DrawSkinned(device, fm, target);
    // Also bounded by the subset map's length, so a subsetCount larger than subsetMaterial never
    // reads past it.
    const std::uint32_t n =
        std::min<std::uint32_t>(fm.subsetCount, static_cast<std::uint32_t>(fm.subsetMaterial.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t material = fm.subsetMaterial[i];
        // An out-of-range material index leaves the previous material and texture bound; textures
        // takes the same index because it runs parallel to materials.
        if (material < fm.materials.size()) {
            device.SetMaterial(fm.materials[material]);
            device.SetTexture(0, fm.textures[material].get());
        }
        // State is set even for hidden subsets; the first failing draw returns its result and the
        // remaining subsets are skipped.
        if (i < fm.subsetVisible.size() && fm.subsetVisible[i] != 0)
            if (d3dx::Result r = fm.mesh->DrawSubset(i, target); d3dx::failed(r)) return r;
    }
    return d3dx::kOk;
}

d3dx::Result DrawObject(XModel& model, const SceneObject& object) {
    FrameMesh* fm = object.GetFrameMesh();
    if (!fm || !model.device) return d3dx::kOk;
    model.device->SetTransform(d3d::TransformState::World, object.WorldMatrix());
    return DrawFrameMesh(model, *fm);
}

d3dx::Result DrawWithOptions(const SceneObject& object, d3d::Device& device, bool useMaterials, bool useTextures,
                             const d3d::Material* overrideMaterial) {
    // Returns 1, not an error code, for objects without a mesh or with a skinned one.
    if (object.HasNoMesh() || object.IsSkinned() || !object.GetMesh()) return 1;
    FrameMesh& fm = *object.GetFrameMesh();
    DeviceDrawTarget target(device);
    const std::uint32_t n =
        std::min<std::uint32_t>(fm.subsetCount, static_cast<std::uint32_t>(fm.subsetMaterial.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t material = fm.subsetMaterial[i];
        const bool known = material < fm.materials.size();
        // With useMaterials false and no override, each subset draws with whatever material the
        // device already has.
        if (useMaterials) {
            if (known) device.SetMaterial(fm.materials[material]);
        } else if (overrideMaterial) {
            device.SetMaterial(*overrideMaterial);
        }
        if (useTextures && known) device.SetTexture(0, fm.textures[material].get());
        if (i < fm.subsetVisible.size() && fm.subsetVisible[i] != 0)
            if (d3dx::Result r = fm.mesh->DrawSubset(i, target); d3dx::failed(r)) return r;
    }
    return d3dx::kOk;
}

}  // namespace vm::engine
