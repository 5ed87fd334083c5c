#pragma once
// The additive glows of the light model and where each is drawn: light shafts from the apse windows and
// the organ window, coloured shafts from the clerestory's stained glass, the round window's and the
// entrance's glows. Entries 0..3 of the glow layers are addressed by index; W is the window object's
// combined matrix, products applied left to right.

#include <cstddef>
#include <vector>

#include "platform/d3d/types.h"
#include "scene/church_groups.h"

namespace vm::scene {

struct GlowDraw {
    std::size_t layer;  // index into the glow layers
    d3d::Matrix world;
};

// Every glow of the frame in drawing order: four shafts per apse window object, one per organ window
// object, four per stained-glass window (mirrored in x for the first five), the entrance glow, the round
// window's glow. Null window entries give none.
std::vector<GlowDraw> GlowDraws(const ChurchGroups& groups);

}  // namespace vm::scene
