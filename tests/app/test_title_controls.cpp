// The shipped title's small controls, tapped as a player would: the sound button and the
// settings do not start the game, and saved data goes only after the second, confirming tap.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "menus/menu_support.h"
#include "platform/audio/audio_source.h"
#include "platform/base/store.h"
#include "platform/ui/ui.h"

namespace cf {
namespace {

class TitleControls : public testing::MenuTest {
protected:
    TitleControls() {
        engine.reset();
        GlobalRegistry::instance().resetAll();
        engine = std::make_unique<Engine>(Engine::Options{CURVEFIRE_ASSET_DIR, {500, 888}});
        engine->setStore(store.get());
        Audio::setBackend(std::make_unique<SilentAudio>([](const std::string&) { return 60.0; }));
    }
    ~TitleControls() override { Audio::setBackend(nullptr); }

    // Screen pixels of a point of the 720 × 1280 canvas given from its centre.
    static Vec2 at(float x, float y) { return {(360 + x) * 500 / 720, (640 - y) * 500 / 720}; }
    // A tap at frame f: down, then up three frames later.
    static Events press(uint64_t f, Vec2 p) { return {{f, p, true}, {f + 3, p, false}}; }
};

TEST_F(TitleControls, ButtonsDoNotStartTheGameAndDeletionNeedsTheSecondTap) {
    const std::map<std::string, int> saved{
        {"ClearedStage", 12}, {"Hint", 6}, {"Lang", 1}, {"Volume", 1}, {"prologue", 4}};
    for (const auto& [key, value] : saved) store->setInt(key, value);
    store->save();
    const Vec2 sound = at(-150, -400), settings = at(90, -400);
    // The pop-up stops a little right of the centre; the dialog covers the screen.
    const Vec2 del = at(0, -275), keep = at(160, -140), confirm = at(-160, -140);
    script(join({press(10, sound), press(30, settings), press(80, del), press(100, keep),
                 press(130, del), press(150, confirm)}));
    engine->openScene("StartMenu");
    GameObject* music = nullptr;
    for (int f = 1; f <= 200; ++f) {
        engine->frame(1.0 / 60);
        if (f == 2) music = engine->findWithTag("Audio");
        if (f == 20) {
            EXPECT_EQ(store->getInt("Volume", -1), 0);  // muted
            EXPECT_FLOAT_EQ(music->getComponent<AudioSource>()->heardVolume(), 0);
        }
        if (f == 95) {
            EXPECT_TRUE(engine->find("Canvas/ConfirmDelete")->activeSelf());
            EXPECT_EQ(store->getInt("ClearedStage", -1), 12);  // one tap wipes nothing
        }
        if (f == 140) {
            // The invitation still waits for its touch: black, not brightening.
            const Color c = engine->find("Canvas/TouchToStart")->getComponent<Text>()->color;
            EXPECT_EQ(c, (Color{0, 0, 0, 1}));
        }
        if (f == 120) {
            EXPECT_FALSE(engine->find("Canvas/ConfirmDelete")->activeSelf());  // kept
            EXPECT_EQ(store->getInt("ClearedStage", -1), 12);
        }
    }
    // The confirmed deletion kept the hints and opened the title again, which wrote the
    // language from the system; no tap on a button started the game.
    EXPECT_EQ(engine->activeSceneName(), "StartMenu");
    EXPECT_EQ(store->getInt("Hint", -1), 6);
    EXPECT_FALSE(store->hasKey("ClearedStage"));
    EXPECT_FALSE(store->hasKey("prologue"));
    EXPECT_FALSE(store->hasKey("Volume"));
    EXPECT_TRUE(store->hasKey("Lang"));
    EXPECT_EQ(engine->findGameObjectsWithTag("Audio").size(), 1U);
    EXPECT_EQ(engine->findWithTag("Audio"), music);
    frames(300);
    EXPECT_EQ(engine->activeSceneName(), "StartMenu");
}

}  // namespace
}  // namespace cf
