// Animation keys read from X data and evaluated by the model clock (ticks of 1/4800 s).

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation.h"
#include "engine/x_model.h"
#include "engine_test_util.h"
#include "platform/d3dx/math.h"
#include "platform/d3dx/result.h"

namespace vm::engine {
namespace {

using test::loadText;

constexpr float kTick = 1.0f / 4800.0f;

// Rotation keys (w, x, y, z) at 0, 100 and 200 ticks about y: 0, 90 and 180 degrees.
const char* kRotationSet = R"(
Frame Bell { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1;; } }
AnimationSet Swing {
  Animation {
    { Bell }
    AnimationKey { 0; 3;
      0; 4; 1.0, 0.0, 0.0, 0.0;;,
      100; 4; 0.70710678, 0.0, 0.70710678, 0.0;;,
      200; 4; 0.0, 0.0, 1.0, 0.0;;; }
  }
}
)";

// The set is 200 ticks long, so advancing 250 ticks brings the clock round to 50. Tick 50 lies
// halfway between the keys at 0 and 100, so the frame's rotation is the slerp of those keys at
// fraction 0.5, and the translation is still the file's (3, 4, 5).
TEST(Animation, KeysAreBracketedAfterWrappingAtTheLastKey) {
    XModel model;
    ASSERT_EQ(loadText(model, kRotationSet), 0);
    ASSERT_EQ(model.animationSets.size(), 1u);
    // The length is the tick of the last rotation key, 200. It is the same on the set and on the
    // model's shared animation state.
    EXPECT_FLOAT_EQ(model.animationSets[0].length, 200.0f);
    EXPECT_FLOAT_EQ(model.animationState.length, 200.0f);
    // Advance takes seconds, so 250 * kTick advances the model clock by exactly 250 ticks.
    model.Advance(250 * kTick);
    SceneFrame* bell = model.FindFrameByName("Bell");
    ASSERT_NE(bell, nullptr);
    // 250 wraps to 50: halfway between 0 and 90 degrees. Keys are taken with x, y, z negated.
    const d3d::Quaternion k1{0, 0, 0, 1}, k2{0, -0.70710678f, 0, 0.70710678f};
    // The initializer order puts w last, so k1 is the identity. Negating the file key's x, y, z
    // turns the 90-degree key into k2.
    d3d::Matrix want = d3dx::matrixFromQuaternion(d3dx::slerp(k1, k2, 0.5f));
    // Row 3 holds the translation. This frame has only rotation keys, so the file matrix supplies
    // (3, 4, 5).
    want.m[3][0] = 3;  // no position keys: the file matrix's translation
    want.m[3][1] = 4;
    want.m[3][2] = 5;
    // On failure, two entries of the rotation block are printed to show which way the turn went.
    EXPECT_TRUE(test::near(bell->rotation, want)) << bell->rotation.m[0][0] << " " << bell->rotation.m[0][2];
    // Here is a check that does not rely on the slerp helper: a 45-degree turn about y puts
    // cos(pi/4), about 0.7071, in m[0][0]. The literal 0.7853982 is pi/4.
    EXPECT_NEAR(bell->rotation.m[0][0], std::cos(0.7853982f), 1e-5);
}

// Each case puts one key block on the Bell frame, which has file translation (3, 4, 5). The key
// type picks the kind of key: 2 position, 1 scale, 4 matrix. The expected matrix is sampled at the
// given time.
TEST(Animation, PositionScaleAndMatrixKeys) {
    struct Case {
        const char* name;
        const char* keys;
        float seconds;
        d3d::Matrix expected;
    };
    // Position at 25 of 100 ticks: 0.25 * (10, 20, 30) = (2.5, 5, 7.5), which replaces the file
    // translation. Scale at 50 of 100 ticks: x goes from 1 to 3, so 2, then (3, 4, 5) follows.
    // Tick 50 comes before the first key at 100, so that key is held. The matrix keys' translation
    // reaches 5 of 10 at the midpoint.
    const Case cases[] = {
        {"position keys interpolate linearly", "AnimationKey { 2; 2; 0; 3; 0,0,0;;, 100; 3; 10,20,30;;; }", 25 * kTick,
         d3dx::translation(2.5f, 5, 7.5f)},
        {"scale keys, then the file translation", "AnimationKey { 1; 2; 0; 3; 1,1,1;;, 100; 3; 3,1,1;;; }", 50 * kTick,
         d3dx::multiply(d3dx::scaling(2, 1, 1), d3dx::translation(3, 4, 5))},
        {"before the first key holds the first key", "AnimationKey { 2; 2; 100; 3; 1,2,3;;, 200; 3; 5,5,5;;; }",
         50 * kTick, d3dx::translation(1, 2, 3)},
        {"matrix keys blend translation along a Hermite curve",
         "AnimationKey { 4; 2; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;, 100; 16; 1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1;;; "
         "}",
         50 * kTick, d3dx::translation(5, 0, 0)},
    };
    // A fresh model per case keeps clock state from one case out of the next.
    for (const Case& c : cases) {
        XModel model;
        // The key block goes inside the Animation, right after its target reference { Bell }.
        const std::string text = std::string(
                                     "Frame Bell { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1;; } }\n"
                                     "AnimationSet S { Animation { { Bell } ") +
                                 c.keys + " } }";
        ASSERT_EQ(loadText(model, text), 0) << c.name;
        model.Advance(c.seconds);
        // A 1e-4 tolerance allows for interpolation rounding.
        EXPECT_TRUE(test::near(model.FindFrameByName("Bell")->rotation, c.expected, 1e-4f)) << c.name;
    }
}

// Each case is one flawed Animation inside an otherwise valid file. The load must return the
// listed error code instead of 0.
TEST(Animation, MalformedAnimationsFailTheLoad) {
    struct Case {
        const char* name;
        const char* animation;
        int expected;
    };
    // Structural faults give kErrInvalidArg: two rotation blocks, an unknown key type, two
    // targets, an unknown target, or 4 values on a position key that takes 3. A declared count of
    // 1000 keys with only one key present gives kErrInvalidData.
    const Case cases[] = {
        {"second rotation block",
         "{ Bell } AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; } AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; }",
         d3dx::kErrInvalidArg},
        {"key type 3", "{ Bell } AnimationKey { 3; 1; 0; 3; 1,0,0;;; }", d3dx::kErrInvalidArg},
        {"two target frames", "{ Bell } { Bell }", d3dx::kErrInvalidArg},
        {"unknown target", "{ Tower }", d3dx::kErrInvalidArg},
        {"value count not of its type", "{ Bell } AnimationKey { 2; 1; 0; 4; 1,0,0,0;;; }", d3dx::kErrInvalidArg},
        {"more keys than data", "{ Bell } AnimationKey { 2; 1000; 0; 3; 1,0,0;;; }", d3dx::kErrInvalidData},
    };
    for (const Case& c : cases) {
        XModel model;
        // Bell has no transform block, and the set has no name. Only the Animation body changes
        // between cases.
        const std::string text = std::string("Frame Bell { }\nAnimationSet { Animation { ") + c.animation + " } }";
        EXPECT_EQ(loadText(model, text), c.expected) << c.name;
    }
}

// wrapped is true only for the Advance that carries the clock past the 200-tick length. 150 ticks
// does not reach it, 150 + 100 = 250 passes it, and the next 10 ticks do not pass it again.
TEST(Animation, ModelClockWrapsAtTheAnimationLength) {
    XModel model;
    ASSERT_EQ(loadText(model, kRotationSet), 0);
    model.Advance(150 * kTick);
    EXPECT_FALSE(model.animationState.wrapped);
    model.Advance(100 * kTick);
    EXPECT_TRUE(model.animationState.wrapped);
    model.Advance(10 * kTick);
    EXPECT_FALSE(model.animationState.wrapped);
    // The root's currentTime keeps the running total 150 + 100 + 10 = 260 without wrapping. The
    // 1e-2 tolerance covers the float sum of tick fractions.
    EXPECT_NEAR(model.currentRoot->currentTime, 260.0f, 1e-2);
    model.ResetTimes();
    // ResetTimes sets the clock back to exactly zero.
    EXPECT_EQ(model.currentRoot->currentTime, 0.0f);
}

// With no animation sets, the length is 0 and currentSet is -1. The clock still counts ticks, but
// a zero length never sets wrapped.
TEST(Animation, AModelWithoutAnimationHasLengthZeroAndNeverWraps) {
    XModel model;
    ASSERT_EQ(loadText(model, "Frame Still { }"), 0);
    EXPECT_TRUE(model.animationSets.empty());
    EXPECT_EQ(model.animationState.length, 0.0f);
    EXPECT_EQ(model.animationState.currentSet, -1);
    for (int i = 0; i < 3; ++i) {
        model.Advance(1.0f);
        EXPECT_FALSE(model.animationState.wrapped);
    }
    // Three one-second steps are 3 * 4800 = 14400 ticks.
    EXPECT_FLOAT_EQ(model.animationState.time, 3 * 4800.0f);
}

// A's only key is a position key at tick 900, and it does not add to the set length. B's rotation
// keys end at 40, so the length is 40, not 900.
TEST(Animation, SetLengthCountsMatrixAndRotationKeysOnly) {
    XModel model;
    ASSERT_EQ(loadText(model,
                       "Frame A { } Frame B { }\n"
                       "AnimationSet S {"
                       " Animation { { A } AnimationKey { 2; 1; 900; 3; 0,0,0;;; } }"
                       " Animation { { B } AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 40; 4; 1,0,0,0;;; } } }"),
              0);
    ASSERT_EQ(model.animationSets.size(), 1u);
    EXPECT_FLOAT_EQ(model.animationSets[0].length, 40.0f);
}

// Regression: a key kind whose only key sits at tick 0 wrapped by a modulo of 0 and wrote NaN matrices.
TEST(Animation, SingleKeyAtTickZeroHolds) {
    // The position block has one key, at tick 0, so its key range has length zero. After half a
    // second the frame must still show that key's value as a plain translation.
    XModel model;
    ASSERT_EQ(
        loadText(model, "Frame A { }\nAnimationSet { Animation { { A } AnimationKey { 2; 1; 0; 3; 7,8,9;;; } } }"), 0);
    model.Advance(0.5f);
    // The expected value is the key's (7, 8, 9) on an identity rotation, with no file matrix to
    // add.
    EXPECT_TRUE(test::near(model.FindFrameByName("A")->rotation, d3dx::translation(7, 8, 9)));
}

}  // namespace
}  // namespace vm::engine
