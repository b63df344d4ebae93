// Audio sources keep their own clock, so the silent back end behaves like a device for the game.
#include <gtest/gtest.h>

#include "platform/engine_support.h"
#include "platform/audio/audio_source.h"
#include "platform/engine_types.h"

namespace cf::testing {
namespace {

// The silent back end only knows clip lengths: "se_hit" lasts 0.5 s and any other clip 0 s, so the
// times below can be worked out by hand.
class SilentAudioTest : public EngineTest {
protected:
    SilentAudioTest() {
        registerEngineTypes();
        Audio::setBackend(std::make_unique<SilentAudio>(
            [](const std::string& clip) { return clip == "se_hit" ? 0.5 : 0.0; }));
        source = engine->createObject("Audio")->addComponent<AudioSource>();
        source->clip = "se_hit";
    }
    // The back end is shared through Audio, so it is taken out again and does not reach the next
    // test.
    ~SilentAudioTest() override { Audio::setBackend(nullptr); }
    AudioSource* source = nullptr;
};

TEST_F(SilentAudioTest, PositionAdvancesInRealTimeAndAOneShotStopsAtItsEnd) {
    source->play();
    EXPECT_TRUE(source->isPlaying());
    engine->setTimeScale(0);  // the game stopped: sound goes on
    frames(10, 0.02);
    EXPECT_NEAR(source->time(), 0.2, 1e-4);
    // Ten frames gave 0.2 s; sixteen more bring it to 0.52 s, just past the clip's end.
    frames(16, 0.02);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

TEST_F(SilentAudioTest, LoopWrapsSetTimeSeeksAndStopRewinds) {
    source->loop = true;
    source->play();
    frames(30, 0.02);  // 0.6 s of a 0.5 s clip
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.1, 1e-3);
    // From 0.45 s, five frames add 0.1 s, and 0.55 s wraps to 0.05 s.
    source->setTime(0.45f);
    frames(5, 0.02);
    EXPECT_NEAR(source->time(), 0.05, 1e-3);
    source->setTime(9);
    EXPECT_NEAR(source->time(), 0.5, 1e-6) << "clamped to the clip";
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
    // The object is switched off first because playOnAwake acts on the change to active.
    source->gameObject().setActive(false);
    source->playOnAwake = true;
    source->gameObject().setActive(true);
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake starts it when enabled";
    source->gameObject().setActive(false);
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace cf::testing
