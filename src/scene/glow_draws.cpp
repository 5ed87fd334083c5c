/*
 * Lists every additive glow of a frame as a pair of glow-layer index and world matrix. Glows are
 * built from the window groups of ChurchGroups, and two fixed glows follow. With row-vector
 * products applied left to right, each glow is scaled first, then turned and moved, then carried
 * by the window's world matrix.
 */
#include "scene/glow_draws.h"

#include "platform/d3dx/math.h"

namespace vm::scene {

namespace {

using d3dx::multiply;
using d3dx::rotationY;
using d3dx::scaling;
using d3dx::translation;

// One shaft of an apse window: S(0.95, 1, 1.5) × R(turn) × T(at) × W.
struct ApseShaft {
    float turn;  // radians about y
    d3d::Vector3 at;
};
// The shafts come in pairs that mirror each other in x with opposite turns.
constexpr ApseShaft kApseShafts[] = {
    {2.0420353f, {-280, 330, 402}},
    {-2.0420353f, {280, 330, 402}},
    {2.3561945f, {-200, 330, 510}},
    {-2.3561945f, {200, 330, 510}},
};

// Stained glass: windows k < 5 get S(-1.5, 1, 1) × W × T(505, 758, z), the rest S(1.5, 1, 1) × W × T(370,
// 758, z), for each z in turn: four glows across one window.
constexpr std::size_t kFirstRightWindow = 5;
// The four z positions spread the glows across one window.
constexpr float kStainedGlowZ[] = {110, 37, -37, -110};
constexpr float kStainedGlowY = 758;

// These indices select entries 0..3 of the glow layers.
constexpr std::size_t kShaftLayer = 0, kRoundWindowLayer = 1, kEntranceLayer = 2, kStainedLayer = 3;

}  // namespace

std::vector<GlowDraw> GlowDraws(const ChurchGroups& groups) {
    std::vector<GlowDraw> draws;
    for (const engine::SceneObject* window : groups.bigGlass) {
        if (!window) continue;
        for (const ApseShaft& s : kApseShafts) {
            draws.push_back({kShaftLayer,
                             multiply(multiply(multiply(scaling(0.95f, 1, 1.5f), rotationY(s.turn)), translation(s.at)),
                                      window->WorldMatrix())});
        }
    }
    for (const engine::SceneObject* window : groups.organGlass) {
        if (window) draws.push_back({kShaftLayer, multiply(scaling(0.75f, 0.6f, 0.8f), window->WorldMatrix())});
    }
    for (std::size_t k = 0; k < groups.stainedGlass.size(); ++k) {
        const engine::SceneObject* window = groups.stainedGlass[k];
        if (!window) continue;
        const bool left = k < kFirstRightWindow;
        // The -1.5 x scale mirrors the glow for the first five windows.
        const d3d::Matrix flip = scaling(left ? -1.5f : 1.5f, 1, 1);
        const float x = left ? 505 : 370;
        for (float z : kStainedGlowZ) {
            draws.push_back(
                {kStainedLayer, multiply(multiply(flip, window->WorldMatrix()), translation(x, kStainedGlowY, z))});
        }
    }
    // The entrance and round-window glows are added even when every group is empty. For 1 apse, 1
    // organ and 10 stained-glass windows, the list holds 4 + 1 + 40 + 2 = 47 draws.
    draws.push_back({kEntranceLayer, multiply(scaling(0.85f, 1, 1), translation(-399, 245, -420))});
    draws.push_back({kRoundWindowLayer, multiply(scaling(0.98f, 0.98f, 0.98f), translation(-395, 983, 1475))});
    return draws;
}

}  // namespace vm::scene
