// What a hit looks like: the ship flashes at the hit and then blinks for exactly its immune
// seconds (after a continue too), the picture shakes and the screen flashes for a moment, and
// under the stored "reduced effects" there is neither shake nor flash nor blink.

#include <gtest/gtest.h>

#include <vector>

#include "continue_panel.h"
#include "game_support.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/camera.h"
#include "platform/ui/ui.h"
#include "stage/cover.h"
#include "stage/hit_feedback.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {
namespace {

// The hit reaction's stage with a camera, the ship's picture and feedback, and the flash.
std::string feedbackStage() {
    Json scene = Json::parse(testing::hitStage());
    scene["objects"].push_back(Json::parse(R"({"name": "Main Camera", "tag": "MainCamera",
        "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
    for (Json& o : scene["objects"]) {
        if (o["name"] == "Ship") {
            o["components"].push_back(Json::parse(R"({"type": "SpriteRenderer",
                "sprite": {"sprite": "ship"}})"));
            o["components"].push_back(Json::parse(R"({"type": "HitFeedback",
                "flash": {"object": "Canvas/Flash"}})"));
        }
        if (o["name"] == "Canvas") {
            o["children"].push_back(Json::parse(R"({"name": "Flash",
                "components": [{"type": "Image", "color": [1, 1, 1, 0]}]})"));
        }
    }
    return scene.dump();
}

class HitFeedbackTest : public testing::GameTest {
protected:
    void open(bool hard, bool reduced) {
        Timer::isHardMode = hard;
        if (reduced) store->setInt("ReducedEffects", 1);
        openScene("Stage", feedbackStage());
        frames(2);
        effect = engine->find("Ship/HitEffect");
        sprite = engine->find("Ship")->getComponent<SpriteRenderer>();
        flash = engine->find("Canvas/Flash")->getComponent<Image>();
        camera = Camera::main();
    }
    // One frame at a time (0.02 s) until the immunity ends: the ship's opacity in each.
    std::vector<float> immuneFrames() {
        std::vector<float> alphas;
        while (effect->activeSelf() && alphas.size() < 1000) {
            frames(1);
            alphas.push_back(sprite->color.a);
        }
        return alphas;
    }
    GameObject* effect = nullptr;
    SpriteRenderer* sprite = nullptr;
    Image* flash = nullptr;
    Camera* camera = nullptr;
};

TEST_F(HitFeedbackTest, AHitFlashesShakesAndBlinksForExactlyTheImmuneTime) {
    open(false, false);
    EXPECT_EQ(sprite->color, (Color{1, 1, 1, 1}));  // the load is no hit
    frames(10);
    engine->find("Ship")->getComponent<Player>()->Hidan();
    frames(1);
    EXPECT_EQ(sprite->color.g, 0.35f);  // red at the hit
    EXPECT_GT(flash->color.a, 0.3f);
    EXPECT_NE(camera->drawOffset, (Vec2{0, 0}));
    // The pointer is not shaken: the conversions ignore the offset.
    EXPECT_EQ(camera->screenToWorldPoint({250, 444, 0}).y, 0);

    const std::vector<float> alphas = immuneFrames();
    EXPECT_NEAR(alphas.size(), 100, 1);  // two seconds
    int dim = 0, toggles = 0;
    for (size_t i = 0; i < alphas.size(); ++i) {
        dim += alphas[i] < 1;
        if (i > 0) toggles += (alphas[i] < 1) != (alphas[i - 1] < 1);
    }
    EXPECT_GE(toggles, 20);  // a blink, not a fade
    EXPECT_NEAR(dim, alphas.size() / 2, 8);
    // It blinks to the end of the immunity and not a frame past it.
    EXPECT_LT(*std::min_element(alphas.end() - 8, alphas.end() - 1), 1);
    EXPECT_EQ(sprite->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(flash->color.a, 0);
    EXPECT_EQ(camera->drawOffset, (Vec2{0, 0}));
}

TEST_F(HitFeedbackTest, ReducedEffectsShowTheImmunitySteadyWithoutShakeOrFlash) {
    open(false, true);
    engine->find("Ship")->getComponent<Player>()->Hidan();
    std::vector<float> alphas = immuneFrames();
    EXPECT_EQ(flash->color.a, 0);
    EXPECT_EQ(camera->drawOffset, (Vec2{0, 0}));
    alphas.erase(alphas.begin(), alphas.begin() + 7);  // past the red of the hit
    alphas.pop_back();                                 // the frame it ends
    for (float a : alphas) EXPECT_EQ(a, 0.55f);
    EXPECT_EQ(sprite->color.a, 1);
}

TEST_F(HitFeedbackTest, AfterAContinueItBlinksForTheTwoNewImmuneSeconds) {
    open(true, false);
    engine->find("Ship")->getComponent<Player>()->Hidan();
    frames(100);  // stopped: steady, whatever the blink's phase
    const Color stopped = sprite->color;
    frames(7);
    EXPECT_EQ(sprite->color, stopped);
    EXPECT_EQ(camera->drawOffset, (Vec2{0, 0}));  // the shake ran out in real time

    engine->find("Canvas/Panel")->getComponent<GameStateLimitter>()->Reward();
    const std::vector<float> alphas = immuneFrames();
    EXPECT_NEAR(alphas.size(), 100, 1);
    EXPECT_LT(*std::min_element(alphas.begin(), alphas.begin() + 8), 1);  // not red again
    EXPECT_LT(*std::min_element(alphas.end() - 8, alphas.end() - 1), 1);
    EXPECT_EQ(sprite->color, (Color{1, 1, 1, 1}));
}

}  // namespace
}  // namespace cf
