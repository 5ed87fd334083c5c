// The generated church read back through the engine: object count and order, the scene's name groups,
// placement facts the render passes rely on, and byte-for-byte repeatable output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "church/church_layout.h"
#include "church/church_model.h"
#include "church/light_maps.h"
#include "engine/scene_object.h"
#include "engine/x_model.h"
#include "platform/d3dx/math.h"
#include "scene/light_map_projection.h"

namespace vm::church {
namespace {

using engine::SceneObject;

// Turns the built objects into frames under the named root and writes them as an X file,
// compressed or not. A write error counts as a test failure, and the bytes are returned as they
// stand.
std::vector<std::uint8_t> writeModel(const std::vector<ChurchObject>& objects, const char* root, bool compressed) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(d3dx::writeXFile(toFrames(root, objects), compressed, bytes), d3dx::XResult::Ok);
    return bytes;
}

// Keeps the engine's model alive next to the objects collected from it, whose frame pointers the
// tests read.
struct Loaded {
    engine::XModel model;
    std::vector<SceneObject> objects;
};

// Follows the scene's order of steps: load from memory, compute world matrices from the identity,
// collect the objects, then split each one into clusters. A failed ASSERT here returns only from
// load, so the caller carries on.
void load(Loaded& out, const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(out.model.LoadFromMemory(bytes.data(), bytes.size()), 0);
    out.model.ComputeWorldMatrices(d3dx::identity());
    engine::CollectObjects(out.model, out.objects);
    for (SceneObject& o : out.objects) o.SplitIntoClusters();
}

// Name used in messages; a null object, or one with no frame, prints as <null>.
std::string nameOf(const SceneObject* o) { return o && o->frame ? o->frame->name : std::string("<null>"); }

// The scene's name rules: exact names (first match) and "every name that contains".
struct Groups {
    explicit Groups(std::vector<SceneObject>& objects) : all(objects) {}
    std::vector<SceneObject>& all;
    // Every object handed out by exact or contains, duplicates included. Whatever never lands here
    // makes up the leftover list checked at the end.
    std::vector<const SceneObject*> used;

    // Returns the first object, in model order, whose frame name equals name exactly, or null if
    // there is none.
    const SceneObject* exact(const std::string& name) {
        for (SceneObject& o : all) {
            if (o.frame && o.frame->name == name) {
                used.push_back(&o);
                return &o;
            }
        }
        return nullptr;
    }
    // Returns every object whose name contains text, in model order, so UpperWindow also matches
    // each UpperWindowStainedGlass.
    std::vector<const SceneObject*> contains(const std::string& text) {
        std::vector<const SceneObject*> out;
        for (SceneObject& o : all) {
            if (o.frame && o.frame->name.find(text) != std::string::npos) {
                out.push_back(&o);
                used.push_back(&o);
            }
        }
        return out;
    }
};

class ChurchModel : public ::testing::Test {
protected:
    // Builds the church and the light glows once for the whole suite. The church is written
    // compressed under the root Church, the glows uncompressed under Lights, and both are read
    // back. The built objects are kept too, so tests can compare the source meshes with what
    // loaded.
    static void SetUpTestSuite() {
        objects_ = new std::vector<ChurchObject>(buildChurch());
        church_ = new Loaded;
        load(*church_, writeModel(*objects_, "Church", true));
        lights_ = new Loaded;
        load(*lights_, writeModel(buildLightGlows(), "Lights", false));
    }
    static void TearDownTestSuite() {
        delete objects_;
        delete church_;
        delete lights_;
    }
    // Finds a loaded church object by exact name and throws if there is none, which gtest reports
    // as a failure of the calling test.
    static const SceneObject& byName(const std::string& name) {
        for (const SceneObject& o : church_->objects) {
            if (o.frame->name == name) return o;
        }
        throw std::runtime_error("no object " + name);
    }
    static std::vector<ChurchObject>* objects_;
    static Loaded* church_;
    static Loaded* lights_;
};
std::vector<ChurchObject>* ChurchModel::objects_ = nullptr;
Loaded* ChurchModel::church_ = nullptr;
Loaded* ChurchModel::lights_ = nullptr;

// Every loaded object must keep its built position. Of the 8 glows, only the first four names,
// Glow_Layer0 to Glow_Layer3, are checked.
TEST_F(ChurchModel, ReadsBackAs144ObjectsInTheBuiltOrderAnd8Glows) {
    ASSERT_EQ(church_->objects.size(), 144u);
    for (std::size_t i = 0; i < church_->objects.size(); ++i) {
        EXPECT_EQ(church_->objects[i].frame->name, (*objects_)[i].name) << "position " << i;
    }
    ASSERT_EQ(lights_->objects.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lights_->objects[static_cast<std::size_t>(i)].frame->name, "Glow_Layer" + std::to_string(i));
    }
}

TEST_F(ChurchModel, NameGroupsHoldWhatTheScenePasses) {
    Groups g(church_->objects);
    for (const char* n :
         {"columns_left", "columns_right", "Bench_left", "Bench_right", "BigCross",    "Cross",      "Object32",
          "Altar_Stuff",  "AltarStuff2",   "AltarBase",  "AltarFabric", "Fence",       "Statue04",   "Cylinder13",
          "Statue02",     "Cylinder09",    "Statue",     "Cylinder01",  "Statue05",    "Cylinder16", "Statue06",
          "Cylinder18",   "Statue07",      "Cylinder21", "Floor14",     "Altar_Floor", "Altar_Ceil", "wall_front"}) {
        EXPECT_NE(g.exact(n), nullptr) << n;
    }
    EXPECT_EQ(g.contains("Cylinder10").size(), 6u);
    EXPECT_EQ(g.contains("Object01").size(), 3u);
    EXPECT_EQ(g.contains("ceil_trims").size(), 2u);
    EXPECT_EQ(g.contains("Wall_Lamp").size(), 12u);
    auto bigGlass = g.contains("Big_Glass");
    ASSERT_EQ(bigGlass.size(), 1u);
    EXPECT_EQ(nameOf(bigGlass[0]), "Big_Glasses");
    EXPECT_EQ(g.contains("OrganGlass").size(), 1u);
    auto stained = g.contains("UpperWindowStainedGlass");
    EXPECT_EQ(stained.size(), 10u);
    auto round = g.contains("RoundGlass");
    ASSERT_EQ(round.size(), 1u);
    EXPECT_EQ(nameOf(round[0]), "RoundGlass");
    EXPECT_EQ(g.contains("Object39").size(), 2u);
    EXPECT_EQ(g.contains("UpperWindow").size(), 20u);  // frames and the stained glass again
    EXPECT_EQ(g.contains("OrganWindow").size(), 1u);
    for (const char* n :
         {"Ceiling", "Ceil_Fresco", "UpperDoorWall", "up_colons", "CylinderUp", "Organ", "OrganPipes", "Object36"}) {
        EXPECT_NE(g.exact(n), nullptr) << n;
    }
    EXPECT_EQ(g.contains("UpperWall").size(), 12u);
    EXPECT_EQ(g.contains("upper_trim").size(), 2u);
    EXPECT_EQ(g.contains("inner_ceiling").size(), 5u);

    // Holders found as CandleStick and CandleStick00 to CandleStick19 are listed as candlesticks,
    // except 14 and 15, which join Candle01 to Candle06. Counting four per candlestick and one per
    // candle, 16 × 4 + 8 gives 72, the same as FlamesNumber72.
    std::vector<std::string> candleSticks, candles;
    if (const SceneObject* o = g.exact("CandleStick")) candleSticks.push_back(nameOf(o));
    for (int n = 0; n < 20; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Candle%02d", n);
        if (const SceneObject* o = g.exact(name)) candles.push_back(nameOf(o));
        std::snprintf(name, sizeof name, "CandleStick%02d", n);
        if (const SceneObject* o = g.exact(name)) (n == 14 || n == 15 ? candles : candleSticks).push_back(nameOf(o));
    }
    EXPECT_EQ(candleSticks.size(), 16u);
    EXPECT_EQ(candles, (std::vector<std::string>{"Candle01", "Candle02", "Candle03", "Candle04", "Candle05", "Candle06",
                                                 "CandleStick14", "CandleStick15"}));
    EXPECT_EQ(candleSticks.size() * 4 + candles.size(), 72u);
    EXPECT_EQ(g.contains("back_door").size(), 4u);

    // Every object that neither exact nor contains handed out, in model order, must match this
    // list exactly.
    std::vector<std::string> rest;
    for (const SceneObject& o : church_->objects) {
        if (std::find(g.used.begin(), g.used.end(), &o) == g.used.end()) rest.push_back(o.frame->name);
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"Wall", "Object35", "Door", "rosettas", "Object38", "Big_Round_Glass",
                                              "Door01", "SmallDoorArch01", "SmallDoor01", "DoorHandle", "DoorHandle01",
                                              "walls_trim_2"}));
}

// Floor14 is flat, with a height of 0 and about 1752 by 1987 across. Every other world box must
// start at or above y = 0, within 0.01.
TEST_F(ChurchModel, FloorIsTheGroundAndOnlyTheMirroredWallsReachBelowIt) {
    const SceneObject& floor = byName("Floor14");
    d3d::Vector3 size = floor.Bounds().Size();
    EXPECT_NEAR(size.x, 1752, 1);
    EXPECT_EQ(size.y, 0);
    EXPECT_NEAR(size.z, 1987, 1);
    // The surfaces whose light map is projected along x carry their reflection under the floor, so their
    // boxes are centred on it (the mirrored hall pass keeps their maps only then); nothing else goes below.
    const std::vector<std::string> mirrored = {"wall_front", "Altar_Ceil"};
    for (const SceneObject& o : church_->objects) {
        // Only the box's min and max corners are transformed. For the mirrored surfaces, lo.y +
        // hi.y = 0 means the world box is centred on y = 0.
        d3d::Vector3 lo = d3dx::transformCoord(o.Bounds().min, o.WorldMatrix());
        d3d::Vector3 hi = d3dx::transformCoord(o.Bounds().max, o.WorldMatrix());
        if (std::find(mirrored.begin(), mirrored.end(), o.frame->name) == mirrored.end()) {
            EXPECT_GE(lo.y, -0.01f) << o.frame->name;
        } else {
            EXPECT_NEAR(lo.y + hi.y, 0, 0.01f) << o.frame->name;
        }
    }
    for (const std::string& name : mirrored) {
        const ChurchObject* built = nullptr;
        // Keeps the last built object that has this name.
        for (const ChurchObject& o : *objects_) built = o.name == name ? &o : built;
        ASSERT_NE(built, nullptr) << name;
        // Reflected in y = 0, the mesh's corners are the same corners.
        std::vector<std::tuple<float, float, float>> corners, reflected;
        for (const d3d::Vector3& p : built->mesh.positions) {
            corners.emplace_back(p.x, p.y + 0.0f, p.z);  // + 0 turns -0 into 0
            reflected.emplace_back(p.x, -p.y + 0.0f, p.z);
        }
        // Both corner lists are sorted so they compare as multisets: the mesh equals its
        // reflection in y = 0 only if negating every y gives back the same points.
        std::sort(corners.begin(), corners.end());
        std::sort(reflected.begin(), reflected.end());
        EXPECT_EQ(corners, reflected) << name << ": the part below the floor is the reflection of the part above";
    }
}

// Pairs the first twelve holders as (CandleStick, 01), (02, 03) through (10, 11). Both members of
// a pair must lie on the same side of x = -500, with three pairs on each side, and each top must
// be at y = 160.
TEST_F(ChurchModel, CandlestickPairsStandOnOneSideEach) {
    std::vector<std::string> first12 = {"CandleStick"};
    for (int n = 1; n < 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "CandleStick%02d", n);
        first12.push_back(name);
    }
    int left = 0, right = 0;
    for (std::size_t k = 0; k < 12; k += 2) {
        auto top = [&](const std::string& name) {
            const SceneObject& o = byName(name);
            // The top is the local point at the box's height above the origin, taken into world
            // space.
            return d3dx::transformCoord({0, o.Bounds().Size().y, 0}, o.WorldMatrix());
        };
        d3d::Vector3 a = top(first12[k]), b = top(first12[k + 1]);
        EXPECT_EQ(a.x < -500, b.x < -500) << first12[k];
        ((a.x + b.x) / 2 < -500 ? left : right)++;
        EXPECT_NEAR(a.y, 160, 0.01) << "flames sit on the wicks of " << first12[k];
    }
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 3);
}

TEST_F(ChurchModel, StatuesFaceWhereTheirLightComesFrom) {
    // The statue light travels along J, so each face looks back along -J.
    struct Case {
        const char* name;
        float x, z;
    };
    // s = sqrt(0.5), so each diagonal facing is a unit vector at 45 degrees.
    const float s = std::sqrt(0.5f);
    const Case cases[] = {{"Statue04", -s, -s}, {"Statue02", -1, 0}, {"Statue", -s, s},
                          {"Statue05", s, s},   {"Statue06", 1, 0},  {"Statue07", s, -s}};
    for (const Case& c : cases) {
        // transformNormal maps local +z through the world matrix without its translation, giving
        // the world direction the statue faces.
        d3d::Vector3 face = d3dx::transformNormal({0, 0, 1}, byName(c.name).WorldMatrix());
        EXPECT_NEAR(face.x, c.x, 1e-4) << c.name;
        EXPECT_NEAR(face.z, c.z, 1e-4) << c.name;
    }
}

TEST_F(ChurchModel, StainedGlassGlowsLandOnTheirPanes) {
    int k = 0;
    for (const SceneObject& o : church_->objects) {
        if (o.frame->name.find("UpperWindowStainedGlass") == std::string::npos) continue;
        const d3d::Matrix& w = o.WorldMatrix();
        // The glow's offset from each pane's origin depends on the order found. The first five
        // panes take +505 in x and must lie at x < -500, the other five +370, and every glow sits
        // 758 above. A pane origin at x = -1100, for example, puts its glow at -595.
        float dx = k < 5 ? 505.0f : 370.0f;
        d3d::Vector3 glow{w.m[3][0] + dx, w.m[3][1] + 758, w.m[3][2]};
        d3d::Vector3 lo = d3dx::transformCoord(o.Bounds().min, w), hi = d3dx::transformCoord(o.Bounds().max, w);
        EXPECT_NEAR(glow.x, (lo.x + hi.x) / 2, 25) << o.frame->name;
        EXPECT_NEAR(glow.y, (lo.y + hi.y) / 2, 1) << o.frame->name;
        EXPECT_NEAR(glow.z, (lo.z + hi.z) / 2, 1) << o.frame->name;
        EXPECT_EQ(glow.x < -500, k < 5) << o.frame->name;
        ++k;
    }
    EXPECT_EQ(k, 10);
}

// For each reference surface and axis, every world-space vertex of the listed objects must project
// into the unit square, with a 0.02 margin on each side.
TEST_F(ChurchModel, LightMapProjectionsCoverTheirSurfaces) {
    struct Case {
        const char* reference;
        int axis;
        std::vector<const char*> drawn;
    };
    const Case cases[] = {
        {"Altar_Floor", 0, {"Altar_Floor"}},
        {"Altar_Ceil", 1, {"Altar_Ceil"}},
        {"wall_front", 1, {"wall_front", "Cylinder10", "Cylinder104", "Object01", "ceil_trims_left"}},
        {"Ceiling", 0, {"Ceiling", "Ceil_Fresco"}},
    };
    auto objectNamed = [&](const std::string& name) -> const ChurchObject& {
        for (const ChurchObject& o : *objects_) {
            if (o.name == name) return o;
        }
        throw std::runtime_error(name);
    };
    for (const Case& c : cases) {
        Projection p{&objectNamed(c.reference), c.axis};
        for (const char* name : c.drawn) {
            const ChurchObject& o = objectNamed(name);
            for (const d3d::Vector3& v : o.mesh.positions) {
                d3d::Vector2 uv = projectPoint(p, d3dx::transformCoord(v, o.matrix));
                EXPECT_TRUE(uv.x >= -0.02f && uv.x <= 1.02f && uv.y >= -0.02f && uv.y <= 1.02f)
                    << c.reference << " on " << name << ": " << uv.x << ", " << uv.y;
            }
        }
    }
    // The floor's image runs from the altar end (top row) to the entrance.
    Projection floor{&objectNamed("Floor14"), 2, {1, 1, 0.97f}, {0, 0, -30}};
    // At equal x, z = 1400 must map to a smaller v than z = -300, so v grows away from the altar.
    EXPECT_LT(projectPoint(floor, {-400, 0, 1400}).y, projectPoint(floor, {-400, 0, -300}).y);
}

TEST_F(ChurchModel, BakerAndRendererProjectEveryLightMapAlike) {
    // What the baker stores for a texel is what the renderer samples there: under an identity view the
    // renderer's texture matrix is the baker's world-to-map matrix.
    for (const LightMapSurface& surface : churchLightMapSurfaces(*objects_)) {
        const Projection& p = surface.projection;
        ASSERT_NE(p.reference, nullptr) << surface.file;
        engine::BoundingBox box;
        // The renderer is given the reference mesh's local bounds, rebuilt here from its vertices,
        // together with its matrix, axis, scale and offset.
        for (const d3d::Vector3& v : p.reference->mesh.positions) box.Extend(v);
        const d3d::Matrix renderer =
            scene::LightMapTextureMatrix(d3dx::identity(), box, p.reference->matrix, p.axis, p.scale, p.offset);
        const d3d::Matrix baker = projectionMatrix(p);
        // All sixteen entries must match within 1e-6.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(renderer.m[r][c], baker.m[r][c], 1e-6f) << surface.file;
    }
}

// Counts the flame positions taken from the built objects, independent of the name groups above.
TEST_F(ChurchModel, FlamesNumber72) { EXPECT_EQ(flamePositions(*objects_).size(), 72u); }

// Two separate builds and writes must give identical bytes, for both the compressed church and the
// uncompressed glows.
TEST(ChurchOutput, IsRepeatableByteForByte) {
    EXPECT_EQ(writeModel(buildChurch(), "Church", true), writeModel(buildChurch(), "Church", true));
    EXPECT_EQ(writeModel(buildLightGlows(), "Lights", false), writeModel(buildLightGlows(), "Lights", false));
}

}  // namespace
}  // namespace vm::church
