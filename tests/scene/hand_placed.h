#pragma once
// Scene objects placed by hand for the pass tests: a named frame with a combined matrix and a bounding
// box, no mesh. The objects keep their addresses while more are added.

#include <deque>
#include <memory>
#include <string>

#include "engine/scene_object.h"
#include "scene/church_groups.h"

namespace vm::scene::test {

class HandPlaced {
public:
    engine::SceneObject* add(const std::string& name, const d3d::Matrix& combined, d3d::Vector3 boxMin = {0, 0, 0},
                             d3d::Vector3 boxMax = {0, 0, 0}) {
        auto frame = std::make_unique<engine::SceneFrame>();
        frame->name = name;
        frame->combined = combined;
        engine::SceneObject& o = objects_.emplace_back(frame.get());
        o.bounds.min = boxMin;
        o.bounds.max = boxMax;
        frames_.push_back(std::move(frame));
        return &o;
    }

private:
    std::deque<std::unique_ptr<engine::SceneFrame>> frames_;
    std::deque<engine::SceneObject> objects_;
};

}  // namespace vm::scene::test
