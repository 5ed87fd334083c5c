// The scene graph built from X data: child order, matrices, name searches, model replacement.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene_object.h"
#include "engine/x_model.h"
#include "engine_test_util.h"
#include "platform/d3dx/math.h"
#include "platform/d3dx/result.h"

namespace vm::engine {
namespace {

using test::childNames;
using test::loadText;

// The loader puts the file's frames under an unnamed root. Children read A, B, C come out A, C, B.
// This is consistent with each later child going right after the first one, which the order in the
// scene object test also shows.
TEST(SceneGraph, FramesReadAsABCAreStoredAsACB) {
    XModel model;
    ASSERT_EQ(loadText(model, "Frame P { Frame A { } Frame B { } Frame C { } }"), 0);
    ASSERT_NE(model.rootFrame, nullptr);
    EXPECT_EQ(model.rootFrame->name, "");
    EXPECT_EQ(childNames(*model.rootFrame), (std::vector<std::string>{"P"}));
    EXPECT_EQ(childNames(*model.rootFrame->firstChild), (std::vector<std::string>{"A", "C", "B"}));
}

// combined is the frame's local rotation times the parent's matrix, with the local transform
// applied first. The reversed product differs for these matrices, so a swapped order would be
// caught. The child builds on the parent's combined matrix.
TEST(SceneGraph, CombinedIsRotationTimesParent) {
    SceneFrame f;
    f.rotation = d3dx::multiply(d3dx::rotationY(0.7f), d3dx::translation(1, 2, 3));
    const d3d::Matrix parent = d3dx::multiply(d3dx::rotationX(0.3f), d3dx::translation(-4, 0, 9));
    auto child = std::make_unique<SceneFrame>();
    child->rotation = d3dx::rotationZ(1.1f);
    SceneFrame& c = *child;
    // AppendChild takes ownership, so c is bound before the pointer is moved.
    AppendChild(f, std::move(child));
    ComputeWorldMatrices(f, parent);
    EXPECT_TRUE(test::near(f.combined, d3dx::multiply(f.rotation, parent)));
    EXPECT_FALSE(test::near(f.combined, d3dx::multiply(parent, f.rotation)));
    EXPECT_TRUE(test::near(c.combined, d3dx::multiply(c.rotation, f.combined)));
}

TEST(SceneGraph, NameSearches) {
    XModel model;
    ASSERT_EQ(loadText(model, "Frame Church { Frame { Frame Statue04 { } } Frame Altar { } }"), 0);
    struct Case {
        const char* name;
        const char* text;
        bool bySubstring;
        const char* expected;  // null: no match
    };
    // Exact matching needs the whole name, and case matters. An empty substring matches the first
    // named frame in pre-order, skipping the unnamed root. "Alt" is found only after the search
    // has gone through Church's first subtree.
    const Case cases[] = {
        {"exact misses a longer name", "Statue", false, nullptr},
        {"substring finds it", "Statue", true, "Statue04"},
        {"exact finds the whole name", "Statue04", false, "Statue04"},
        {"case matters", "statue04", false, nullptr},
        {"empty text skips unnamed frames", "", true, "Church"},
        {"sibling after the subtree", "Alt", true, "Altar"},
    };
    for (const Case& c : cases) {
        // The free function searches from the given frame, with a flag that chooses substring or
        // exact matching.
        SceneFrame* f = FindFrameByName(model.rootFrame, c.text, c.bySubstring);
        if (!c.expected) {
            EXPECT_EQ(f, nullptr) << c.name;
        } else {
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_EQ(f->name, c.expected) << c.name;
        }
    }
    // The unnamed frame exists, holding Statue04, and no search returns it.
    SceneFrame* church = model.FindFrameByName("Church");
    ASSERT_NE(church, nullptr);
    ASSERT_NE(church->firstChild, nullptr);
    EXPECT_EQ(church->firstChild->name, "");
    EXPECT_EQ(church->firstChild->firstChild->name, "Statue04");
}

// Each FrameTransformMatrix sets the rotation and fileMatrix of the frame that contains it, not of
// its parent. Inner's combined matrix is its own (0, 5, 0) after Outer's (10, 0, 0).
TEST(SceneGraph, FrameTransformMatrixSetsItsOwnFrame) {
    XModel model;
    ASSERT_EQ(loadText(model,
                       "Frame Outer { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }"
                       " Frame Inner { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; } } }"),
              0);
    SceneFrame* outer = model.FindFrameByName("Outer");
    SceneFrame* inner = model.FindFrameByName("Inner");
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->rotation.m[3][0], 10.0f);
    EXPECT_EQ(outer->fileMatrix.m[3][0], 10.0f);
    EXPECT_EQ(outer->rotation.m[3][1], 0.0f);
    EXPECT_EQ(inner->rotation.m[3][1], 5.0f);
    EXPECT_EQ(inner->rotation.m[3][0], 0.0f);
    // Loading computed the world matrices with an identity parent.
    EXPECT_EQ(inner->combined.m[3][0], 10.0f);
    EXPECT_EQ(inner->combined.m[3][1], 5.0f);
}

// The template, the Header, the Gadget instance and the unknown Whatever block are all passed
// over. Only the Frame reaches the tree.
TEST(SceneGraph, UnknownTopLevelObjectsAreSkipped) {
    XModel model;
    ASSERT_EQ(loadText(model,
                       "template Gadget { DWORD n; }\nHeader { 1; 0; 1; }\nGadget { 3; }\n"
                       "Whatever Thing { 1; 2; { Ref } }\nFrame Only { }"),
              0);
    EXPECT_EQ(childNames(*model.rootFrame), (std::vector<std::string>{"Only"}));
}

// A second successful load drops the first root: the roots list holds one entry, the new current
// root. The first file's frames can no longer be found.
TEST(SceneGraph, ASecondFileReplacesTheFirst) {
    XModel model;
    ASSERT_EQ(loadText(model, "Frame First { }"), 0);
    ModelRoot* first = model.currentRoot;
    ASSERT_EQ(loadText(model, "Frame Second { }"), 0);
    EXPECT_NE(model.currentRoot, first);
    EXPECT_EQ(model.roots.get(), model.currentRoot);
    EXPECT_EQ(model.roots->next, nullptr);
    EXPECT_EQ(model.FindFrameByName("First"), nullptr);
    EXPECT_NE(model.FindFrameByName("Second"), nullptr);
}

// Regression: a failed load used to report 0, the same as success.
TEST(SceneGraph, AFailedLoadSaysSoAndKeepsThePreviousContent) {
    // Each case loads a good file, then a bad one. The bad load must return a negative code and
    // leave the same root and its frames in place.
    struct Case {
        const char* name;
        std::string body;
    };
    // The bad files are a brace never closed, a face using vertex 9 of 3, and an animation aimed
    // at a frame that does not exist.
    const Case cases[] = {
        {"malformed file", "Frame Broken {"},
        {"mesh naming a missing vertex", "Frame M { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,9;; } }"},
        {"animation of an unknown frame", "AnimationSet { Animation { { Nowhere } } }"},
    };
    for (const Case& c : cases) {
        XModel model;
        ASSERT_EQ(loadText(model, "Frame Kept { }"), 0);
        ModelRoot* kept = model.currentRoot;
        EXPECT_LT(loadText(model, c.body), 0) << c.name;
        EXPECT_EQ(model.currentRoot, kept) << c.name;
        EXPECT_NE(model.FindFrameByName("Kept"), nullptr) << c.name;
    }
    XModel model;
    EXPECT_EQ(model.LoadFromFile("x"), d3dx::kErrFail);  // names under 2 characters are refused
    // A missing path gives some negative code. The exact code is not pinned here.
    EXPECT_LT(model.LoadFromFile("/nonexistent/church.x"), 0);
}

// The vertex at the origin is left out of the sphere. The other two pass through G's (0, 4, 0) and
// F's (0, 0, 10) and land at (plus or minus 2, 4, 10). The centre is their midpoint and the radius
// is half the distance between them, 2.
TEST(SceneGraph, BoundingSphereSkipsTheOriginAndFollowsLocalMatrices) {
    XModel model;
    ASSERT_EQ(loadText(model,
                       "Frame F { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,10,1;; }"
                       " Frame G { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,4,0,1;; }"
                       " Mesh { 3; 0;0;0;, 2;0;0;, -2;0;0;; 1; 3; 0,1,2;; } } }"),
              0);
    // The origin vertex is skipped; the other two land at (±2, 4, 10).
    EXPECT_FLOAT_EQ(model.currentRoot->sphereCentre.x, 0.0f);
    EXPECT_FLOAT_EQ(model.currentRoot->sphereCentre.y, 4.0f);
    EXPECT_FLOAT_EQ(model.currentRoot->sphereCentre.z, 10.0f);
    EXPECT_FLOAT_EQ(model.currentRoot->sphereRadius, 2.0f);
}

// 100000 unnamed siblings under one frame. Unload must release them without one call level per
// sibling and leave rootFrame null.
TEST(SceneGraph, LongSiblingChainsAreFreedWithoutDeepRecursion) {
    std::string body = "Frame Hall {";
    for (int i = 0; i < 100000; ++i) body += " Frame {}";
    body += " }";
    XModel model;
    ASSERT_EQ(loadText(model, body), 0);
    model.Unload();
    EXPECT_EQ(model.rootFrame, nullptr);
}

}  // namespace
}  // namespace vm::engine
