// The ship's relative drag with its clamp, and hits accepted only in play.

#include <gtest/gtest.h>

#include "game_support.h"
#include "platform/core/camera.h"
#include "platform/core/input.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {
namespace {

class Drag : public testing::GameTest {
protected:
    void SetUp() override {
        openScene("Ship", R"({"name": "Ship", "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5}]},
            {"name": "Ship", "tag": "Player", "position": [0, -3],
             "components": [{"type": "Player"}],
             "children": [{"name": "HitEffect", "active": false}]}]})");
        ship = engine->find("Ship");
    }
    // A pointer event at a world point, in the file's pixels (origin top left).
    ScriptedInput::Event at(uint64_t frame, Vec2 world, bool down) {
        Vec3 s = Camera::main()->worldToScreenPoint({world.x, world.y, 0});
        return {frame, {s.x, 888 - s.y}, down};
    }
    Vec3 shipAfter(std::vector<ScriptedInput::Event> events, int count) {
        engine->setInputSource(std::make_unique<ScriptedInput>(std::move(events), 888.0f));
        frames(count);
        return ship->transform.position();
    }
    GameObject* ship;
};

TEST_F(Drag, ShipMovesByTheFingersMovementSinceTouchDown) {
    Vec3 p = shipAfter({at(1, {1, 1}, true), at(3, {1.5f, 2}, true)}, 4);
    EXPECT_NEAR(p.x, 0.5, 1e-4);
    EXPECT_NEAR(p.y, -2, 1e-4);
    EXPECT_EQ(Player::staPosition, p);

    // Releasing and touching down elsewhere does not move it.
    p = shipAfter({at(5, {1.5f, 2}, false), at(7, {-2, 4}, true)}, 4);
    EXPECT_NEAR(p.x, 0.5, 1e-4);
    EXPECT_NEAR(p.y, -2, 1e-4);
}

// Let go and touched down elsewhere within one frame (a tap then a drag, quickly): the new drag
// moves the ship from where it stands, by the finger's movement.
TEST_F(Drag, ATouchDownInTheFrameOfARelease) {
    Vec3 p = shipAfter({at(1, {1, 1}, true), at(2, {1.5f, 2}, true), at(3, {1.5f, 2}, false),
                        at(3, {-2, 4}, true), at(5, {-1.5f, 4.5f}, true)},
                       5);
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, -1.5, 1e-4);
}

TEST_F(Drag, ClampPinsTheCentreAndTheOffsetStaysMeasuredFromTouchDown) {
    const float edge = -5.0f * 500 / 888;  // the left edge of the view
    Vec3 p = shipAfter({at(1, {0, 0}, true), at(2, {-4, 0}, true)}, 3);
    EXPECT_NEAR(p.x, edge, 1e-4);
    // Back by 1: unclamped the ship would stand at -3, still beyond the edge, so it stays.
    p = shipAfter({at(4, {-3, 0}, true)}, 1);
    EXPECT_NEAR(p.x, edge, 1e-4);
    // Back by 3.5 in all: it stands at -0.5 as if it had never been pinned.
    p = shipAfter({at(5, {-0.5f, 0}, true)}, 1);
    EXPECT_NEAR(p.x, -0.5, 1e-4);
    p = shipAfter({at(6, {0, 20}, true)}, 1);
    EXPECT_NEAR(p.y, 5, 1e-4);
}

TEST_F(Drag, HidanActivatesTheHitEffectOnlyInPlay) {
    frames(1);
    GameObject* effect = ship->child(0);
    for (GameState state :
         {GameState::Stopped, GameState::Cleared, GameState::ViewMode, GameState::Playing}) {
        Timer::gameState = state;
        ship->getComponent<Player>()->Hidan();
        EXPECT_EQ(effect->activeSelf(), state == GameState::Playing) << static_cast<int>(state);
    }
}

}  // namespace
}  // namespace cf
