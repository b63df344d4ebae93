// The music object across scene loads, the stage-only player and the sound button.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menu_support.h"
#include "menus/music.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"

namespace cf {
namespace {

const char* kMusicObject = R"({"name": "Music", "tag": "Audio", "components": [
    {"type": "StageSelectAudio", "selectBgm": "menu",
     "bgm": ["stage1", "stage2", "stage3", "stage4", "stage5"]},
    {"type": "AudioSource", "clip": "menu", "loop": true, "playOnAwake": true, "music": true}]})";

class MusicTest : public testing::MenuTest {
protected:
    MusicTest() {
        // Every clip lasts long enough that none loops within a test.
        Audio::setBackend(std::make_unique<SilentAudio>([](const std::string&) { return 100.0; }));
        writeAsset("scenes/StartMenu.json", std::string(R"({"name": "StartMenu", "objects": [)") +
                                                kMusicObject + R"(, {"name": "Mute",
            "components": [{"type": "MuteButton", "soundWave": {"object": "Mute/Wave"}}],
            "children": [{"name": "Wave"}]}]})");
        for (const char* name : {"StageSelect", "prologue", "SampleScene", "ViewModeStage"}) {
            emptyScene(name);
        }
    }
    ~MusicTest() override { Audio::setBackend(nullptr); }

    void load(const std::string& scene) {
        engine->loadScene(scene);
        frames(1);
    }
    AudioSource* music() const {
        GameObject* o = engine->findWithTag("Audio");
        return o ? o->getComponent<AudioSource>() : nullptr;
    }
};

struct Visit {
    const char* scene;
    int stage;
    const char* clip;  // "menu", or "stage" for any stage track
    bool restarts;     // the clip starts from its beginning on this load
};

TEST_F(MusicTest, OneMusicObjectFollowsTheScenesAndTheStageIndex) {
    engine->openScene("StartMenu");
    frames(30);
    GameObject* first = engine->findWithTag("Audio");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(music()->clip, "menu");
    EXPECT_TRUE(music()->isPlaying());

    const std::vector<Visit> visits = {
        {"StageSelect", 0, "menu", false},    // menu to menu: runs on
        {"SampleScene", 4, "stage", true},    // a new stage index: a new track
        {"SampleScene", 4, "stage", false},   // the retry keeps its track
        {"StageSelect", 4, "menu", true},     // back from a stage: the menu track starts over
        {"ViewModeStage", 4, "menu", false},  // the same index from the menu keeps the menu track
        {"StageSelect", 4, "menu", true},    {"SampleScene", 5, "stage", true},
        {"StartMenu", 5, "menu", true},  // a second title visit
        {"prologue", 5, "menu", false},
    };
    std::string stageTrack;
    for (const Visit& v : visits) {
        SCOPED_TRACE(std::string(v.scene) + " at stage " + std::to_string(v.stage));
        const float before = music()->time();
        EnemyManager::enemyNumber = v.stage;
        load(v.scene);
        frames(30);
        EXPECT_EQ(engine->findGameObjectsWithTag("Audio").size(), 1U);
        EXPECT_EQ(engine->findWithTag("Audio"), first);
        AudioSource* m = music();
        ASSERT_TRUE(m->isPlaying());
        if (std::string(v.clip) == "menu") {
            EXPECT_EQ(m->clip, "menu");
        } else {
            EXPECT_TRUE(m->clip.starts_with("stage")) << m->clip;
            if (!v.restarts) {
                EXPECT_EQ(m->clip, stageTrack);
            }
            stageTrack = m->clip;
        }
        // Thirty frames of 0.02 s since the load, or that much more than before it.
        if (v.restarts) {
            EXPECT_NEAR(m->time(), 0.6, 0.05);
        } else {
            EXPECT_NEAR(m->time(), before + 0.62, 0.05);
        }
    }
}

TEST_F(MusicTest, StageTracksAreDrawnEvenly) {
    engine->openScene("StartMenu");
    frames(2);
    auto* audio = engine->findWithTag("Audio")->getComponent<StageSelectAudio>();
    std::map<std::string, int> seen;
    for (int i = 0; i < 500; ++i) {
        audio->ChangeClip();
        ++seen[music()->clip];
    }
    ASSERT_EQ(seen.size(), 5U);
    for (const auto& [clip, count] : seen) EXPECT_GT(count, 60) << clip;
}

struct MuteCase {
    const char* label;
    int stored;                     // -1: no "Volume" yet
    std::vector<int> afterPresses;  // "Volume" as stored after each press
};

void PrintTo(const MuteCase& c, std::ostream* os) { *os << c.label; }

class MuteButtonCases : public MusicTest, public ::testing::WithParamInterface<MuteCase> {};

// The mark, the music and the effects agree with the stored switch at the start and after every
// press; the music plays at the music volume (72 % unless set), effects at theirs (100 %).
TEST_P(MuteButtonCases, SwitchStoreAndShowTheMark) {
    const MuteCase& c = GetParam();
    if (c.stored >= 0) store->setInt("Volume", c.stored);
    engine->openScene("StartMenu");
    frames(2);
    GameObject* wave = engine->find("Mute/Wave");
    auto agree = [&](int on, const char* when) {
        EXPECT_FLOAT_EQ(music()->heardVolume(), on ? 0.72f : 0) << when;
        EXPECT_FLOAT_EQ(Audio::groupVolume(false), on ? 1.0f : 0) << when;
        EXPECT_EQ(wave->activeSelf(), on != 0) << when;
    };
    agree(c.stored != 0, "at the start");
    auto* button = engine->find("Mute")->getComponent<MuteButton>();
    for (int expected : c.afterPresses) {
        button->OnButton();
        agree(expected, "after a press");
        EXPECT_EQ(store->getInt("Volume", -1), expected);
        Store reread(data.path());  // saved at once
        EXPECT_EQ(reread.getInt("Volume", -1), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MuteButtonCases,
                         ::testing::Values(MuteCase{"Muted", 0, {1, 0, 1}},
                                           MuteCase{"Missing", -1, {0, 1, 0}},
                                           MuteCase{"On", 1, {0, 1}},
                                           MuteCase{"Damaged", 7, {0, 1}}));

// Muted, then the data deleted: the music object plays on from before, and the title's new sound
// button shows the sound on and it is on (one press mutes).
TEST_F(MusicTest, AfterADeletionTheSoundIsOnAndShownOn) {
    store->setInt("Volume", 0);
    store->setInt("MusicVolume", 30);
    engine->openScene("StartMenu");
    frames(2);
    EXPECT_FLOAT_EQ(music()->heardVolume(), 0);
    store->deleteAll();
    load("StartMenu");
    frames(1);
    EXPECT_TRUE(engine->find("Mute/Wave")->activeSelf());
    EXPECT_FLOAT_EQ(music()->heardVolume(), 0.72f);
    engine->find("Mute")->getComponent<MuteButton>()->OnButton();
    EXPECT_FLOAT_EQ(music()->heardVolume(), 0);
}

// A stored volume is shown by its slider; a drag stores each value at once and is heard at once;
// a damaged value shows and sounds as the default.
TEST_F(MusicTest, VolumeSlidersShowStoreAndApplyTheirValue) {
    store->setInt("MusicVolume", 40);
    store->setInt("EffectsVolume", 250);  // damaged
    writeAsset("scenes/Settings.json",
               std::string(R"({"name": "Settings", "objects": [)") + kMusicObject + R"(,
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Music", "components": [{"type": "Slider"},
                {"type": "VolumeSlider", "music": true, "label": {"object": "Canvas/Label"}}]},
            {"name": "Effects", "components": [{"type": "Slider"},
                {"type": "VolumeSlider", "music": false}]},
            {"name": "Label", "components": [{"type": "Text"}]}]}]})");
    engine->openScene("Settings");
    frames(1);
    auto slider = [&](const char* path) { return engine->find(path)->getComponent<Slider>(); };
    EXPECT_EQ(slider("Canvas/Music")->value, 40);
    EXPECT_EQ(slider("Canvas/Effects")->value, 100);
    EXPECT_EQ(engine->find("Canvas/Label")->getComponent<Text>()->text, "40 %");
    EXPECT_FLOAT_EQ(music()->heardVolume(), 0.4f);
    EXPECT_FLOAT_EQ(Audio::groupVolume(false), 1.0f);
    slider("Canvas/Music")->onValueChanged = {
        {engine->find("Canvas/Music"), "VolumeSlider.Changed", std::nullopt}};
    slider("Canvas/Music")->dragTo(0.9f);
    EXPECT_EQ(Store(data.path()).getInt("MusicVolume", -1), 90);
    EXPECT_FLOAT_EQ(music()->heardVolume(), 0.9f);
    EXPECT_EQ(engine->find("Canvas/Label")->getComponent<Text>()->text, "90 %");
}

TEST_F(MusicTest, StagePlayerIsSilentOutsideTheStages) {
    writeAsset("scenes/Boot.json", R"({"name": "Boot", "objects": [{"name": "Player",
        "components": [{"type": "AudioSource", "loop": true},
                       {"type": "AudioRandom", "bgm": ["stage1", "stage2", "stage3"]}]}]})");
    engine->openScene("Boot");
    frames(2);
    auto* source = engine->find("Player")->getComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());  // chosen and playing from its creation
    load("StageSelect");
    EXPECT_FLOAT_EQ(source->volume, 0);
    EXPECT_TRUE(source->isPlaying());
    EnemyManager::enemyNumber = 3;
    load("SampleScene");
    frames(10);
    EXPECT_FLOAT_EQ(source->volume, 0.72f);
    EXPECT_NEAR(source->time(), 0.22, 0.03);  // a new index: a new track from its start
    load("SampleScene");
    frames(10);
    EXPECT_NEAR(source->time(), 0.44, 0.03);  // the retry keeps it
}

}  // namespace
}  // namespace cf
