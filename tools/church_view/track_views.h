#pragma once
// Viewpoints along the shipped camera tracks, for looking at the church where the saver's camera goes:
// for every track its start, middle and end, each looking at the nearest key's look target, or along
// the flight where that key has none.

#include <vector>

#include "church_view/church_rig.h"

namespace vm::church_view {

struct NamedView {
    View view;
    int track;
};

std::vector<NamedView> trackViews();

}  // namespace vm::church_view
