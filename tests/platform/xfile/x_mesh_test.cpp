// Meshes from X data: what is read, how faces and normals become the renderer's layout, and that meshes
// whose parts do not fit together are refused.

#include <gtest/gtest.h>

#include <string>

#include "platform/d3dx/xfile/x_mesh.h"
#include "x_test_util.h"

namespace vm::d3dx {
namespace {

// Reads a text X file made of the two skin template declarations followed by body, then decodes
// the first Mesh found. A file with no Mesh gives BadSyntax, and why receives readMeshData's
// explanation on refusal.
XResult meshFrom(const std::string& body, XMeshData& out, std::string* why = nullptr) {
    XFile f;
    // The skin templates are not standard: files declare them.
    const std::string text =
        "xof 0303txt 0032\n"
        "template XSkinMeshHeader { WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace;"
        " WORD nBones; }\n"
        "template SkinWeights { STRING transformNodeName; DWORD nWeights;"
        " array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];"
        " Matrix4x4 matrixOffset; }\n" +
        body;
    const XResult r = test::readText(text, f);
    if (r != XResult::Ok) return r;
    const XDataObject* mesh = test::findType(f, "Mesh");
    if (!mesh) return XResult::BadSyntax;
    return readMeshData(*mesh, out, why);
}

// A unit square split into a quad and a triangle sharing vertices 1 and 2.
const std::string kPositions = "5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;;\n";
// Face count, then each face's corner count and indices: a quad 0,1,2,3 and a triangle 1,4,2.
const std::string kFaces = "2; 4; 0,1,2,3;, 3; 1,4,2;;\n";

TEST(XMesh, PartsThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        std::string body;
        XResult expected;
    };
    // m is left without its closing brace, so each case can append child objects before closing
    // the mesh.
    const std::string m = "Mesh { " + kPositions + kFaces;
    // Each case breaks one cross-reference. Index 5 is past positions 0..4; the normal faces have
    // 3 and 3 corners against the mesh's 4 and 3; two texture coordinates are given for five
    // positions; the colour index is 9 and the skin weight index is 7.
    const Case cases[] = {
        {"plain mesh", m + "}", XResult::Ok},
        {"face index past the vertices", "Mesh { " + kPositions + "1; 3; 0,1,5;; }", XResult::BadValue},
        {"normal faces with other corner counts", m + "MeshNormals { 1; 0;0;1;; 2; 3; 0,0,0;, 3; 0,0,0;; } }",
         XResult::BadValue},
        {"normal index past the normals", m + "MeshNormals { 1; 0;0;1;; 2; 4; 0,0,0,1;, 3; 0,0,0;; } }",
         XResult::BadValue},
        {"fewer texture coordinates than vertices", m + "MeshTextureCoords { 2; 0;0;, 1;1;; } }", XResult::BadValue},
        {"face material past the list",
         m + "MeshMaterialList { 1; 2; 0, 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }", XResult::BadValue},
        {"material list names more materials than it holds",
         m + "MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }", XResult::BadValue},
        {"more material entries than faces",
         m + "MeshMaterialList { 1; 3; 0,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }", XResult::BadValue},
        {"vertex colour for a missing vertex", m + "MeshVertexColors { 1; 9; 1;1;1;1;;; } }", XResult::BadValue},
        {"skin weight for a missing vertex",
         m + "SkinWeights { \"Bone\"; 1; 7; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }", XResult::BadValue},
    };
    for (const Case& c : cases) {
        XMeshData mesh;
        std::string why;
        EXPECT_EQ(meshFrom(c.body, mesh, &why), c.expected) << c.name;
        // A refusal must also leave a reason in why.
        if (c.expected != XResult::Ok) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

TEST(XMesh, QuadsAreFannedAndShortMaterialListsRepeatTheirLastEntry) {
    XMeshData mesh;
    // The list holds 2 materials but only one face entry, 1, for two faces. The second face
    // repeats that last entry, which gives {1, 1}.
    ASSERT_EQ(meshFrom("Mesh M { " + kPositions + kFaces +
                           "MeshMaterialList { 2; 1; 1;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }"
                           " Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"b.jpg\"; } } } }",
                       mesh),
              XResult::Ok);
    EXPECT_EQ(mesh.name, "M");
    EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{1, 1}));
    ASSERT_EQ(mesh.materials.size(), 2u);
    // A material without a TextureFilename child has an empty texture name.
    EXPECT_EQ(mesh.materials[0].textureFilename, "");
    EXPECT_EQ(mesh.materials[1].textureFilename, "b.jpg");
    XRenderMesh r;
    ASSERT_EQ(buildRenderMesh(mesh, r), XResult::Ok);
    // Without normals each position is one vertex; the quad fans from its first corner.
    EXPECT_EQ(r.vertices.size(), 5u);
    // The quad 0,1,2,3 becomes triangles 0,1,2 and 0,2,3, and the triangle 1,4,2 follows
    // unchanged. Each triangle keeps its face's material, so the attributes are 1,1,1.
    EXPECT_EQ(r.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 1, 4, 2}));
    EXPECT_EQ(r.attributes, (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST(XMesh, NormalsSplitVerticesWhereCornersDisagree) {
    XMeshData mesh;
    // The quad uses normal 0 everywhere; the triangle uses normal 1 at its corners 1 and 2 (shared with
    // the quad), so those two positions become two vertices each.
    ASSERT_EQ(meshFrom("Mesh { " + kPositions + kFaces +
                           "MeshNormals { 2; 0;0;1;, 0;1;0;; 2; 4; 0,0,0,0;, 3; 1,1,1;; }"
                           " MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 2;0;; }"
                           " MeshVertexColors { 1; 4; 1.0;0.0;0.0;1.0;;; }"
                           " SkinWeights { \"Bone\"; 2; 1, 4; 0.25, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
                       mesh),
              XResult::Ok);
    XRenderMesh r;
    ASSERT_EQ(buildRenderMesh(mesh, r), XResult::Ok);
    // The quad's corners give vertices 0 to 3 with normal 0. The triangle's corners 1, 4 and 2 use
    // normal 1, so they become new vertices 4, 5 and 6, and sourceVertex maps each vertex back to
    // its position.
    ASSERT_EQ(r.vertices.size(), 7u);
    EXPECT_TRUE(r.hasNormals && r.hasTexCoords && r.hasColors);
    EXPECT_EQ(r.sourceVertex, (std::vector<std::uint32_t>{0, 1, 2, 3, 1, 4, 2}));
    EXPECT_FLOAT_EQ(r.vertices[4].normal.y, 1.0f);
    EXPECT_FLOAT_EQ(r.vertices[1].normal.z, 1.0f);
    // Vertex 5 comes from position 4, whose texture coordinate is (2,0) and which alone has a
    // colour. Vertices without a colour get 0xFFFFFFFF.
    EXPECT_FLOAT_EQ(r.vertices[5].uv.x, 2.0f);
    EXPECT_EQ(r.vertices[5].diffuse, 0xFFFF0000u);
    EXPECT_EQ(r.vertices[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(r.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    // Position 1's weight follows both of its vertices.
    ASSERT_EQ(r.bones.size(), 1u);
    EXPECT_EQ(r.bones[0].name, "Bone");
    // Position 1 weighs 0.25 on both its vertices, 1 and 4. Position 4 weighs 1.0 on its single
    // vertex, 5.
    EXPECT_EQ(r.bones[0].vertices, (std::vector<std::uint32_t>{1, 4, 5}));
    EXPECT_EQ(r.bones[0].weights, (std::vector<float>{0.25f, 0.25f, 1.0f}));
}

TEST(XMesh, HandBuiltDescriptionsAreCheckedBeforeUse) {
    XMeshData mesh;
    // Data built by hand gets the same checks. Index 3 with only three positions fails, and so
    // does a face claiming four corners when three indices follow.
    mesh.positions.resize(3);
    mesh.faceCorners = {3};
    mesh.faceIndices = {0, 1, 3};
    XRenderMesh r;
    EXPECT_EQ(buildRenderMesh(mesh, r), XResult::BadValue);
    mesh.faceIndices = {0, 1, 2};
    mesh.faceCorners = {4};
    EXPECT_EQ(buildRenderMesh(mesh, r), XResult::BadValue);
}

}  // namespace
}  // namespace vm::d3dx
