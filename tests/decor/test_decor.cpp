// The decoration: falling roses from their pool, the star field, the spinning ornaments, the
// mode's screen effect and the direction marker.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bullets/effects.h"
#include "decor/ornaments.h"
#include "decor/roses.h"
#include "decor/stars.h"
#include "game_support.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/components/image_filter.h"
#include "platform/components/line_renderer.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/scene_loader.h"
#include "stage/timer.h"

namespace cf {
namespace {

using DecorTest = testing::GameTest;

// A working field as the dump shows it.
Json dumped(const Behaviour& b, const std::string& field) {
    // The lookup goes by name through the type's field descriptors and saves the match from this
    // instance, so a test reads the value as JSON without touching the member itself.
    for (const FieldDesc& f : b.type().fields) {
        if (f.name == field) return f.save(b);
    }
    // ADD_FAILURE records the failure and carries on. The fatal ASSERT macros can't be used here
    // because they need a function that returns void.
    ADD_FAILURE() << "no field " << field;
    return {};
}

// Two tests share this scene. With steps of 0.02 s, a shotDelay of 0.5 comes to one release in 25
// frames.
const char* kRoses = R"({"name": "Roses", "objects": [{"name": "Emitter",
    "components": [{"type": "EffectPool"},
        {"type": "RoseEmitter", "shotDelay": 0.5, "rose": {"prefab": {"name": "Rose",
            "components": [{"type": "SpriteRenderer"},
                {"type": "BackRoseMove", "roses": [{"sprite": "rose_0"}, {"sprite": "rose_1"},
                    {"sprite": "rose_2"}, {"sprite": "rose_3"}, {"sprite": "rose_4"}]}]}}}]}]})";

TEST_F(DecorTest, RosesFallFromTheirPoolAndAreReused) {
    openScene("Roses", kRoses);
    auto* pool = engine->find("Emitter")->getComponent<EffectPool>();
    std::set<std::string> pictures;
    // 240 releases in two minutes; a rose falls out of sight within 13.5 / 0.01 steps (27 s), so
    // no more than 55 are ever out at once.
    for (int i = 0; i < 6000; ++i) {
        frames(1);
        // The pool's list also holds roses that have finished their fall and wait inactive, so
        // those are skipped before the ranges are checked.
        for (GameObject* rose : pool->poolEffectList) {
            if (!rose->activeSelf()) continue;
            const Transform& t = rose->transform;
            // The fall runs from 6.5 down to -7, the 13.5 units counted above. The extra 0.02
            // leaves room for the 0.01 step that crosses the line, and for rounding.
            ASSERT_GE(t.position().y, -7.02f);
            ASSERT_LE(t.position().y, 6.5f);
            ASSERT_LE(std::abs(t.position().x), 2.8f);
            ASSERT_GE(t.localScale().x, 0.4f);
            ASSERT_LE(t.localScale().x, 0.6f);
            pictures.emplace(rose->getComponent<SpriteRenderer>()->sprite.name);
        }
    }
    // The upper bound is what proves reuse: 240 releases without it would leave 240 entries. A 27
    // s fall at two releases a second gives 54, plus one for the release at the edge.
    EXPECT_GT(pool->poolEffectList.size(), 20U);
    EXPECT_LE(pool->poolEffectList.size(), 55U);
    EXPECT_EQ(pictures.size(), 5U);
}

TEST_F(DecorTest, RoseDelayAtOrBelowZeroIsRefusedAtLoad) {
    // Zero is the boundary itself and has to be refused just as a negative delay is.
    for (const char* delay : {"0", "-0.5"}) {
        writeAsset("scenes/Bad.json", std::string(R"({"name": "Bad", "objects": [{"name": "Top",
            "children": [{"name": "Emitter", "components": [{"type": "EffectPool"},
                {"type": "RoseEmitter", "rose": {"prefab": {"name": "Rose"}}, "shotDelay": )") +
                                          delay + "}]}]}]}");
        try {
            engine->openScene("Bad");
            ADD_FAILURE() << delay << " loaded";
        } catch (const DataError& e) {
            // The message has to give the file, the object's path from the root and the
            // component's field. The emitter sits under a parent so that the path has more than
            // one part to get right.
            EXPECT_NE(std::string(e.what()).find("Bad.json: Top/Emitter: RoseEmitter.shotDelay"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(DecorTest, DecorationLeavesTheGameplayGeneratorAlone) {
    openScene("Roses", kRoses);
    frames(600);
    Random fresh(1);
    // Seeding comes after the first 600 frames, so set-up draws don't count. The next 600 cover
    // about 24 releases, and a single gameplay draw among them would put the sequence out of step
    // with the fresh generator.
    Random::gameplay().seed(1);
    frames(600);
    EXPECT_EQ(Random::gameplay().nextU32(), fresh.nextU32());
}

TEST(StarBackMove, OpacityTwinklesTogether) {
    struct Case {
        double t;
        float a;
    };
    // The samples are the quarters of a 7.2 s cycle: middle, full at 1.8, middle at 3.6, dark at
    // 5.4 and middle again at 7.2. Time is the sole argument, so tiles asked at the same moment
    // get the same opacity.
    for (Case c : {Case{0, 0.5f}, Case{1.8, 1}, Case{5.4, 0}, Case{7.2, 0.5f}, Case{3.6, 0.5f}}) {
        EXPECT_NEAR(StarBackMove::opacity(c.t), c.a, 1e-6) << c.t;
    }
}

TEST_F(DecorTest, StarTileWrapsInTheStepItLeaves) {
    openScene("Stars", R"({"name": "Stars", "objects": [{"name": "Field", "children": [
        {"name": "Tile", "position": [0, -22.9],
         "components": [{"type": "SpriteRenderer"},
                        {"type": "StarBackMove", "speed": [0, 0.2, 0]}]}]}]})");
    GameObject* tile = engine->find("Field/Tile");
    frames(1);
    // A step of 0.2 would take -22.9 to -23.1, and the same frame puts the tile at exactly 23,
    // without carrying the overshoot over. The depth of 0.9 comes from the component, as the scene
    // gives just x and y.
    EXPECT_EQ(tile->transform.localPosition(), Vec3(0, 23, 0.9f));
    frames(1);
    // A positive speed moves the tile down: 23 - 0.2 = 22.8.
    EXPECT_NEAR(tile->transform.localPosition().y, 22.8f, 1e-5);
}

// Both bounds are inclusive and both must turn up. Torque itself is excluded, so 2 leaves 1 as the
// sole possible rate.
struct SpinCase {
    int torque;
    int lowest;
    int highest;
};

TEST_F(DecorTest, RandomRotateDrawsRatesBelowTorqueAndGrowsIn) {
    for (SpinCase c : {SpinCase{2, 1, 1}, SpinCase{10, 1, 9}}) {
        SCOPED_TRACE(c.torque);
        // Forty objects with three axes each give 120 draws, enough that missing either end of 1
        // to 9 is very unlikely if the draws are even.
        openScene(
            "Spin", R"({"name": "Spin", "objects": [)" + [&] {
                std::string all;
                for (int i = 0; i < 40; ++i) {
                    all += (i ? ", " : "") + std::string(R"({"name": "O)") + std::to_string(i) +
                           R"(", "scale": [0.25, 0.25, 0.25], "components": [{"type":
                       "RandomRotateXYZ", "torque": )" +
                           std::to_string(c.torque) + "}]}";
                }
                return all;
            }() + "]}");
        frames(1);
        std::set<float> rates;
        for (int i = 0; i < 40; ++i) {
            for (const Json& r :
                 dumped(*engine->find("O" + std::to_string(i))->getComponent<RandomRotateXYZ>(),
                        "xyz")) {
                rates.insert(r.get<float>());
            }
        }
        // The set is ordered, so its first and last elements are the smallest and largest rates
        // drawn. Whole numbers this small are exact as floats.
        EXPECT_EQ(*rates.begin(), static_cast<float>(c.lowest));
        EXPECT_EQ(*rates.rbegin(), static_cast<float>(c.highest));
    }
    // With rate 1 on every axis a step turns by 0.1° about each; it grows at 0.5 a second.
    openScene("One", R"({"name": "One", "objects": [{"name": "O", "scale": [0.25, 0.25, 0.25],
        "components": [{"type": "RandomRotateXYZ", "torque": 2}]}]})");
    GameObject* o = engine->find("O");
    frames(1);
    const Quat step = quatFromEuler({0.1f, 0.1f, 0.1f});
    const Quat q = o->transform.localRotation();
    // A quaternion and its negative stand for the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_NEAR(std::abs(glm::dot(q, step)), 1, 1e-6);
    frames(99);  // two seconds after the start
    // Growth from 0.25 at 0.5 a second would reach 1.25 after two full seconds. The tolerance
    // allows for a frame or two at the start that adds nothing.
    EXPECT_NEAR(o->transform.localScale().x, 1.23f, 0.02f);
    frames(100);
    // Growth stops once 1.5 is reached; unchecked, 200 frames would give about 2.25. One step adds
    // 0.01, so the overshoot stays under 0.02.
    EXPECT_GE(o->transform.localScale().x, 1.5f);
    EXPECT_LT(o->transform.localScale().x, 1.52f);
}

TEST_F(DecorTest, SimpleRotateTurnsItsRectangleEachStep) {
    openScene("Ui", R"({"name": "Ui", "objects": [{"name": "Canvas",
        "components": [{"type": "Canvas"}], "children": [{"name": "Mark",
            "components": [{"type": "Image"}, {"type": "SimpleRotate", "speed": -3}]}]}]})");
    GameObject* mark = engine->find("Canvas/Mark");
    frames(10);
    EXPECT_NEAR(mark->transform.angleZ(), 330, 1e-3);  // clockwise 3° a step
    frames(110);
    // By now 120 steps of -3° have added up to a whole turn of -360°.
    EXPECT_NEAR(mark->transform.angleZ(), 0, 1e-2);
}

TEST_F(DecorTest, ScreenEffectFollowsHardModeFromTheNextFrame) {
    openScene("Cam", R"({"name": "Cam", "objects": [{"name": "Main Camera", "tag": "MainCamera",
        "components": [{"type": "Camera"}, {"type": "ImageFilter"},
                       {"type": "ImageEffect", "material": ["hard", "normal"]}]}]})");
    auto* filter = engine->find("Main Camera")->getComponent<ImageFilter>();
    std::vector<std::string> drawn;
    // The hook notes the effect in force at each draw, so the list has one entry per frame. It
    // refers to this test's locals and is good just while the body runs.
    engine->setRenderHook([&] { drawn.push_back(filter->effect); });
    frames(2);
    Timer::isHardMode = true;
    frames(1);
    Timer::isHardMode = false;
    frames(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"normal", "normal", "hard", "normal"}));
    // Reduced effects: hard mode without the split colours (its frame, in the HUD, stays).
    store->setInt("ReducedEffects", 1);
    // The flag is static and outlives the scene, so it is put back after the frame. The last entry
    // drawn still dates from the frame in which it was true.
    Timer::isHardMode = true;
    frames(1);
    Timer::isHardMode = false;
    EXPECT_EQ(drawn.back(), "normal");
}

TEST_F(DecorTest, MarkerShowsTheRightDirection) {
    openScene("Mark", R"({"name": "Mark", "objects": [
        {"name": "Target", "position": [1, 2, 0], "rotation": 90},
        {"name": "Line", "components": [{"type": "LineRenderer"},
                                        {"type": "ssss", "ss": {"object": "Target"}}]},
        {"name": "Probe", "rotation": 90, "components": [{"type": "sss"}]}]})");
    frames(1);
    auto* line = engine->find("Line")->getComponent<LineRenderer>();
    const Vec3 a = line->worldPoint(0), b = line->worldPoint(1);
    // The target stands at (1, 2) turned by 90°, which points its local x axis up the screen. One
    // unit along that gives (1, 3), the line's first point; the second is the target's own
    // position.
    EXPECT_NEAR(a.x, 1, 1e-5);
    EXPECT_NEAR(a.y, 3, 1e-5);
    EXPECT_EQ(b, Vec3(1, 2, 0));
    ASSERT_EQ(Log::lines().size(), 1U);
    // A quarter turn carries (0, 1, 0) to (-1, 0, 0), the vector logged for the probe. The size
    // check before it also shows that nothing else was logged.
    EXPECT_EQ(Log::lines()[0], "info: (-1.0, 0.0, 0.0)");
}

}  // namespace
}  // namespace cf
