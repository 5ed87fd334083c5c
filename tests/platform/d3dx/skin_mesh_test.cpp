/*
 * Tests for SkinMesh, which takes a mesh built from positions and triangles and has bone
 * influences attached one bone at a time. makeSkin sets up each bone in a fixed order: influence,
 * then name, then offset. pose gives each bone its own transform. With these, deviceSkin, which
 * reads the blended vertex bytes the way a device would, can be compared with referenceSkin, which
 * blends straight from the stored influences. Further tests cover splitting the blended mesh by
 * face range with ExtractFaces, faces with more bones than a group's slots hold, meshes without
 * bones, and rejected influence input.
 */
#include "platform/d3dx/skin_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "mesh_builders.h"
#include "platform/d3dx/math.h"

namespace vm::d3dx {
namespace {

using testing::makeMesh;
using testing::Tri;

// One influence: the weight a bone has on a vertex. makeSkin groups these by bone and keeps their
// listed order.
struct Weight {
    std::uint32_t bone, vertex;
    float weight;
};

// Builds a SkinMesh over the triangles. For each bone from 0 up, it passes that bone's vertices
// and weights together, names it bone<b> and gives it an offset of translation(-b, 0, 0). A bone
// with no listed weights still gets a call with a count of zero. Failures are recorded with
// EXPECT, so the remaining bones are still set up.
std::unique_ptr<SkinMesh> makeSkin(const std::vector<d3d::Vector3>& p, const std::vector<Tri>& tris,
                                   std::uint32_t boneCount, const std::vector<Weight>& weights) {
    std::unique_ptr<SkinMesh> skin;
    EXPECT_EQ(SkinMesh::Create(makeMesh(p, tris), boneCount, skin), kOk);
    for (std::uint32_t b = 0; b < boneCount; ++b) {
        std::vector<std::uint32_t> v;
        std::vector<float> w;
        for (const Weight& x : weights)
            if (x.bone == b) v.push_back(x.vertex), w.push_back(x.weight);
        EXPECT_EQ(skin->SetBoneInfluence(b, static_cast<std::uint32_t>(v.size()), v.data(), w.data()), kOk);
        EXPECT_EQ(skin->SetBoneName(b, "bone" + std::to_string(b)), kOk);
        // Offsets and poses differ per bone so that a wrong slot shows up as a wrong position.
        EXPECT_EQ(skin->SetBoneOffsetMatrix(b, translation(-static_cast<float>(b), 0, 0)), kOk);
    }
    return skin;
}

// A distinct transform per bone: a rotation about Y of 0.3 × (b + 1) combined with a translation
// of (0, b, 2). Bone 0 turns by 0.3, while bone 2 turns by 0.9 and is lifted by 2.
d3d::Matrix pose(std::uint32_t bone) {
    return multiply(rotationY(0.3f * static_cast<float>(bone + 1)), translation(0, static_cast<float>(bone), 2));
}

// Skinned position straight from the influences (normalised): the reference.
d3d::Vector3 referenceSkin(const SkinMesh& skin, std::uint32_t vertex) {
    const d3d::Vector3 p = skin.GetOriginalMesh()->position(vertex);
    d3d::Vector3 sum{};
    float total = 0;
    for (std::uint32_t b = 0; b < skin.GetNumBones(); ++b) {
        const Bone& bone = skin.GetBone(b);
        for (std::size_t i = 0; i < bone.vertices.size(); ++i)
            if (bone.vertices[i] == vertex) {
                // Each influence moves the original position by the bone's combined offset and
                // pose and adds it scaled by the weight. For vertex 2 in the first test, that is
                // 0.3 of bone 0's result plus 0.7 of bone 1's.
                sum = add(sum, scale(transformCoord(p, multiply(bone.offset, pose(b))), bone.weights[i]));
                total += bone.weights[i];
            }
    }
    // Dividing by the summed weight makes the result comparable with the converted mesh, whose
    // weights are renormalised to add to 1.
    return scale(sum, 1.0f / total);
}

// Skinned position the way the device blends: stored weights, the last one implied.
d3d::Vector3 deviceSkin(const SkinMesh& skin, const BlendedMesh& blended, std::uint32_t group, std::uint32_t vertex) {
    const Mesh& m = *blended.mesh;
    // The vertex starts at byte stride × vertex. Its first 12 bytes are the position, followed by
    // maxFaceInfluences − 1 floats of weight.
    const std::uint8_t* v = m.vertexBytes().data() + m.GetNumBytesPerVertex() * vertex;
    d3d::Vector3 p;
    std::memcpy(&p, v, 12);
    const std::uint32_t k = blended.maxFaceInfluences;
    float w[kMaxBlendMatrices] = {};
    float stored = 0;
    for (std::uint32_t i = 0; i + 1 < k; ++i) std::memcpy(&w[i], v + 12 + 4 * i, 4), stored += w[i];
    // With k = 3, the floats at bytes 12 and 16 are read and the third weight is 1 minus their
    // sum. A vertex stored as 0.3 and 0.7 therefore gets 0 in its last slot.
    w[k - 1] = 1.0f - stored;
    d3d::Vector3 sum{};
    for (std::uint32_t i = 0; i < k; ++i) {
        // Slot i of a vertex blends with the bone its group lists in slot i. An unused slot is
        // skipped, after checking that it carries no weight.
        const std::uint32_t b = blended.combinations[group].boneId[i];
        if (b == kUnusedBone) {
            EXPECT_NEAR(w[i], 0.0f, 1e-6f) << "weight on an unused slot";
            continue;
        }
        sum = add(sum, scale(transformCoord(p, multiply(skin.GetBone(b).offset, pose(b))), w[i]));
    }
    return sum;
}

// Faces are sorted into bone groups, and every corner of every face is checked for its group, its
// material, its original vertex and its blended position.
TEST(SkinMesh, BlendedMeshSkinsLikeTheInfluences) {
    const std::vector<d3d::Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 1}};
    // Faces: two on bones {0,1} with different materials, one on {1,2,3}, one on {0} only.
    const std::vector<Tri> tris = {{0, 1, 2, 0}, {1, 3, 2, 1}, {3, 4, 5, 0}, {0, 2, 1, 1}};
    // Vertices 1, 2 and 5 each have two bones, hence 2 vertex influences. Face 3-4-5 touches bones
    // 1, 2 and 3, hence 3 face influences.
    const std::vector<Weight> w = {{0, 0, 1.0f}, {0, 1, 0.5f}, {0, 2, 0.3f}, {1, 1, 0.5f}, {1, 2, 0.7f},
                                   {1, 3, 1.0f}, {2, 4, 1.0f}, {2, 5, 0.6f}, {3, 5, 0.4f}};
    auto skin = makeSkin(p, tris, 4, w);
    EXPECT_EQ(skin->GetMaxVertexInfluences(), 2u);
    EXPECT_EQ(skin->GetMaxFaceInfluences(), 3u);
    EXPECT_STREQ(skin->GetBoneName(3), "bone3");

    // Three neighbour entries per face, for the four faces.
    std::vector<std::uint32_t> adj(12);
    ASSERT_EQ(skin->GetOriginalMesh()->GenerateAdjacency(0, adj.data()), kOk);
    BlendedMesh blended;
    ASSERT_EQ(skin->ConvertToBlendedMesh(meshopt::kManaged, adj.data(), blended), kOk);
    ASSERT_TRUE(blended.mesh);
    EXPECT_EQ(blended.maxFaceInfluences, 3u);
    // Three face influences need two stored weights per vertex, with the third implied, plus the
    // normal and one set of texture coordinates.
    EXPECT_EQ(blended.mesh->GetFVF(), fvf::kXyzB2 | fvf::kNormal | fvf::kTex1);
    EXPECT_EQ(blended.mesh->GetNumFaces(), 4u);

    // Groups come in attribute order, each within 3 bones, and subset g is group g.
    ASSERT_FALSE(blended.combinations.empty());
    for (std::size_t g = 0; g < blended.combinations.size(); ++g) {
        const BoneCombination& c = blended.combinations[g];
        if (g > 0) {
            EXPECT_LE(blended.combinations[g - 1].attribId, c.attribId);
        }
        // Each face in the group's range must carry the group number as its attribute and come
        // through faceRemap from a face of the group's material. It must also keep its corners in
        // order through vertexRemap and blend to within 1e-4 of the reference.
        for (std::uint32_t f = c.faceStart; f < c.faceStart + c.faceCount; ++f) {
            EXPECT_EQ(blended.mesh->attributes()[f], g);
            EXPECT_EQ(tris[blended.faceRemap[f]].attrib, c.attribId);
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t nv = blended.mesh->index(3 * f + k);
                const std::uint32_t ov = blended.vertexRemap[nv];
                const Tri& t = tris[blended.faceRemap[f]];
                const std::uint32_t corners[3] = {t.a, t.b, t.c};
                EXPECT_EQ(ov, corners[k]);
                const d3d::Vector3 got = deviceSkin(*skin, blended, static_cast<std::uint32_t>(g), nv);
                const d3d::Vector3 want = referenceSkin(*skin, ov);
                EXPECT_NEAR(got.x, want.x, 1e-4f);
                EXPECT_NEAR(got.y, want.y, 1e-4f);
                EXPECT_NEAR(got.z, want.z, 1e-4f);
            }
        }
    }
    // Adjacency follows the faces to their new places.
    std::vector<std::uint32_t> fresh(12);
    ASSERT_EQ(blended.mesh->GenerateAdjacency(0, fresh.data()), kOk);
    // Regenerating adjacency on the converted mesh must give exactly what the conversion returned,
    // entry for entry.
    EXPECT_EQ(blended.adjacency, fresh);
    // Subset drawing works on the group ids.
    EXPECT_EQ(blended.mesh->attributeTable().size(), blended.combinations.size());
}

// The engine splits a blended mesh at the first group that needs more matrices than the device has:
// each half must keep its faces, vertices, groups and the adjacency among its own faces.
TEST(SkinMesh, BlendedMeshSplitsIntoTwoMeshesAtAGroup) {
    // Faces 0 and 1 (material 0) use only bones 0 and 1. Face 2 (material 1) reaches bones 0, 1, 2
    // and 3 through vertices 1, 3 and 4, so the conversion makes two groups.
    const std::vector<d3d::Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    const std::vector<Tri> tris = {{0, 1, 2, 0}, {1, 3, 2, 0}, {1, 4, 3, 1}};
    const std::vector<Weight> w = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {2, 4, 1}, {3, 4, 1}};
    auto skin = makeSkin(p, tris, 4, w);
    std::vector<std::uint32_t> adj(9);
    ASSERT_EQ(skin->GetOriginalMesh()->GenerateAdjacency(0, adj.data()), kOk);
    BlendedMesh blended;
    ASSERT_EQ(skin->ConvertToBlendedMesh(0, adj.data(), blended), kOk);
    ASSERT_EQ(blended.combinations.size(), 2u);
    const BoneCombination& second = blended.combinations[1];
    std::unique_ptr<Mesh> head, tail;
    std::vector<std::uint32_t> headAdj, tailAdj;
    // The head holds the faces before the second group, and the tail holds the second group's
    // faces. The two calls use different memory options, and each returns its own adjacency.
    ASSERT_EQ(
        blended.mesh->ExtractFaces(0, second.faceStart, meshopt::kWriteOnly, blended.adjacency.data(), &headAdj, head),
        kOk);
    ASSERT_EQ(blended.mesh->ExtractFaces(second.faceStart, second.faceCount, meshopt::kSystemMem,
                                         blended.adjacency.data(), &tailAdj, tail),
              kOk);
    EXPECT_EQ(head->GetNumFaces() + tail->GetNumFaces(), 3u);
    EXPECT_EQ(head->GetNumFaces(), 2u);
    EXPECT_EQ(head->GetNumVertices(), 4u);  // the tail's vertices are not carried along
    EXPECT_EQ(tail->attributes(), std::vector<std::uint32_t>{1});
    ASSERT_EQ(tail->attributeTable().size(), 1u);
    EXPECT_EQ(tail->attributeTable()[0].attribId, 1u);
    // The two head faces stay neighbours; the edge to the tail face is cut.
    EXPECT_EQ(headAdj[1], 1u);
    EXPECT_EQ(std::count(tailAdj.begin(), tailAdj.end(), kNoNeighbour), 3);
    // Only the positions of original vertices 1, 4 and 3 may appear in the tail.
    for (std::uint32_t v = 0; v < tail->GetNumVertices(); ++v) {
        const d3d::Vector3 q = tail->position(v);
        EXPECT_TRUE((q.x == 1 && q.y == 0) || (q.x == 2 && q.y == 1) || (q.x == 1 && q.y == 1));
    }
    std::unique_ptr<Mesh> none;
    // A range starting at face 2 with two faces runs past the three faces and is refused.
    EXPECT_EQ(blended.mesh->ExtractFaces(2, 2, 0, nullptr, nullptr, none), kErrInvalidCall);
}

TEST(SkinMesh, FaceWithMoreBonesThanTheDeviceBlendsKeepsTheStrongest) {
    // One face, five bones; bone 4 is the weakest and is dropped, the others renormalised.
    const std::vector<Weight> w = {{0, 0, 0.6f}, {1, 0, 0.3f}, {4, 0, 0.1f}, {2, 1, 1.0f}, {3, 2, 1.0f}};
    auto skin = makeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}, 5, w);
    // Five bones touch the face, yet the count is held at 4, the number of slots in a group.
    EXPECT_EQ(skin->GetMaxFaceInfluences(), 4u);
    BlendedMesh blended;
    ASSERT_EQ(skin->ConvertToBlendedMesh(0, nullptr, blended), kOk);
    EXPECT_EQ(blended.maxFaceInfluences, 4u);
    ASSERT_EQ(blended.combinations.size(), 1u);
    // The slots hold bones 0 to 3 in bone order.
    EXPECT_EQ(blended.combinations[0].boneId, (std::array<std::uint32_t, 4>{0, 1, 2, 3}));
    const std::uint8_t* v0 = blended.mesh->vertexBytes().data() + blended.mesh->GetNumBytesPerVertex() * 0;
    float stored[3];
    // Vertex 0's three stored weights follow its position. The first two are 0.6 and 0.3 divided
    // by their remaining total of 0.9 (0.667 and 0.333). The third is 0 for bone 2, which does not
    // touch that vertex, and the implied fourth is 1 − 1 = 0.
    std::memcpy(stored, v0 + 12, 12);
    EXPECT_NEAR(stored[0], 0.6f / 0.9f, 1e-6f);
    EXPECT_NEAR(stored[1], 0.3f / 0.9f, 1e-6f);
    EXPECT_NEAR(stored[2], 0.0f, 1e-6f);
}

// With materials 3, 1 and 3, groups come sorted by material: material 1's single face is group 0
// and material 3's two faces form group 1. With no bones there is one influence, the vertex format
// keeps plain positions, and the slot names no bone.
TEST(SkinMesh, WithoutBonesGivesPlainPositionsAndOneGroupPerMaterial) {
    auto skin =
        makeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 3}, {1, 3, 2, 1}, {0, 2, 1, 3}}, 0, {});
    BlendedMesh blended;
    ASSERT_EQ(skin->ConvertToBlendedMesh(0, nullptr, blended), kOk);
    EXPECT_EQ(blended.maxFaceInfluences, 1u);
    EXPECT_EQ(blended.mesh->GetFVF() & fvf::kPositionMask, fvf::kXyz);
    ASSERT_EQ(blended.combinations.size(), 2u);
    EXPECT_EQ(blended.combinations[0].attribId, 1u);
    EXPECT_EQ(blended.combinations[1].attribId, 3u);
    EXPECT_EQ(blended.combinations[1].faceCount, 2u);
    EXPECT_EQ(blended.combinations[0].boneId[0], kUnusedBone);
}

// Three vertices and two bones, so vertex 3 and bone 2 lie outside. A NaN or negative weight is
// refused too, and naming or reading bone 2 fails. The last, valid call shows that the refusals
// left bone 1 settable.
TEST(SkinMesh, RejectsBadInfluences) {
    auto skin = makeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}, 2, {});
    const std::uint32_t outside[] = {3}, inside[] = {1};
    const float one[] = {1.0f}, nan[] = {std::numeric_limits<float>::quiet_NaN()}, negative[] = {-1.0f};
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, outside, one), kErrInvalidCall);
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, inside, nan), kErrInvalidCall);
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, inside, negative), kErrInvalidCall);
    EXPECT_EQ(skin->SetBoneInfluence(2, 1, inside, one), kErrInvalidCall);
    EXPECT_EQ(skin->SetBoneName(2, "x"), kErrInvalidCall);
    EXPECT_EQ(skin->GetBoneName(2), nullptr);
    EXPECT_EQ(skin->SetBoneInfluence(1, 1, inside, one), kOk);
}

}  // namespace
}  // namespace vm::d3dx
