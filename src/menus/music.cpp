/*
 * Picks and plays music as scenes come and go, and turns the stored volumes into what is heard.
 * Both players register a scene listener in start(); each load then reaches their OnSceneLoaded(),
 * which tells stage scenes from the rest and asks changeClipForNewStage() for a track. The sound
 * controls write their value to the store first and then call applyVolumes(), which reads it back,
 * so the store is the link between controls and loudness.
 */
#include "menus/music.h"

#include <cmath>

#include "menus/stored.h"
#include "platform/audio/audio_source.h"
#include "platform/base/placeholders.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/globals.h"

namespace cf {

namespace {

// The stage-only player's share of full volume.
constexpr float kStartVolume = 0.72f;

// A clip from the list, each equally likely, played from its start. The choice only sounds, so
// it draws from the visual generator: a track never changes how a stage plays.
void playRandom(AudioSource* source, const std::vector<std::string>& clips) {
    // An empty list has no index to draw, so the source keeps the clip it has.
    if (!source || clips.empty()) return;
    source->clip =
        clips[static_cast<size_t>(Random::visual().range(0, static_cast<int>(clips.size())))];
    source->stop();
    source->play();
}

}  // namespace

void applyVolumes(const Engine& engine) {
    const Store* store = engine.store();
    const bool muted = progress::read(store, progress::kVolume) == 0;
    const float music = static_cast<float>(progress::readPercent(store, progress::kMusicVolume));
    const float effects =
        static_cast<float>(progress::readPercent(store, progress::kEffectsVolume));
    // Percentages become factors: 80 gives 0.8. Muting sends zeros but leaves the stored
    // percentages alone, so unmuting brings back the former balance.
    Audio::setGroupVolumes(muted ? 0 : music / 100, muted ? 0 : effects / 100);
}

bool isStageScene(const std::string& name) {
    return name == "SampleScene" || name == "ViewModeStage";
}

// --- StageTracks -----------------------------------------------------------------------------

void StageTracks::validateTracks(Validator& v) const {
    if (bgm.empty()) v.error("bgm", "needs at least one stage track");
    for (const std::string& clip : bgm) {
        if (clip.empty()) v.error("bgm", "names an empty clip");
    }
    if (!getComponent<AudioSource>()) v.error("AS", "needs an AudioSource on the same object");
}

// The callback holds this object's address, so the listener must not outlive it; onDestroy() takes
// it back by the number kept here.
void StageTracks::listenForScenes() {
    listener_ = engine().addSceneLoadedListener([this](const std::string&) { OnSceneLoaded(); });
}

void StageTracks::onDestroy() {
    // 0 stands for no listener: a player destroyed before listenForScenes() ran has nothing to
    // remove.
    if (listener_) engine().removeSceneLoadedListener(listener_);
    listener_ = 0;
}

void StageTracks::ChangeClip() { playRandom(AS, bgm); }

// oldEnum starts at -1, so the first stage index from 0 up picks a track. Loading the same stage
// again finds the numbers equal and leaves the source as it is.
void StageTracks::changeClipForNewStage() {
    if (EnemyManager::enemyNumber != oldEnum) {
        ChangeClip();
        oldEnum = EnemyManager::enemyNumber;
    }
}

// --- StageSelectAudio ------------------------------------------------------------------------

void StageSelectAudio::declare(Declare<StageSelectAudio>& d) {
    d.global("lastAdsTime", &globals::lastAdsTime)
        .field("selectBgm", &StageSelectAudio::selectBgm)
        .field("bgm", &StageSelectAudio::bgm)
        .working("AS", &StageSelectAudio::AS)
        .working("oldEnum", &StageSelectAudio::oldEnum)
        .working("oldSceneName", &StageSelectAudio::oldSceneName)
        .method("ChangeClip", &StageSelectAudio::ChangeClip);
}

void StageSelectAudio::validate(Validator& v) const {
    if (selectBgm.empty()) v.error("selectBgm", "names no menu track");
    validateTracks(v);
    if (gameObject().tag() != "Audio") v.error("tag", "the music object must be tagged \"Audio\"");
}

void StageSelectAudio::awake() {
    // The copy made on a later title visit removes itself when it starts; it must not sound the
    // menu track from its beginning over the one playing for the frame it lives.
    if (engine().findGameObjectsWithTag("Audio").size() > 1) {
        if (auto* source = getComponent<AudioSource>()) source->playOnAwake = false;
    }
}

// The count includes this object, so 1 means it is alone. A surplus copy returns before it
// registers a listener or outlives its scene, and so has no part in later scene loads.
void StageSelectAudio::start() {
    // A later visit of the title makes a second music object: the first one keeps playing.
    if (engine().findGameObjectsWithTag("Audio").size() != 1) {
        engine().destroy(&gameObject());
        return;
    }
    engine().dontDestroyOnLoad(&gameObject());
    AS = getComponent<AudioSource>();
    // The music's loudness is the player's music volume, applied to every music source.
    if (AS) AS->setVolume(1);
    applyVolumes(engine());
    listenForScenes();
    // Counts as a menu scene, so a first move from the title to another menu does not restart the
    // track.
    oldSceneName = "StartMenu";
}

void StageSelectAudio::OnSceneLoaded() {
    const std::string name = engine().activeSceneName();
    if (!AS) return;
    if (!isStageScene(name)) {
        // Coming from a stage the source still holds a stage track and is switched here; between
        // menus the clip already matches and plays on.
        if (AS->clip != selectBgm) {
            AS->clip = selectBgm;
            AS->stop();
            AS->play();
        }
        // Back from a stage the menu track starts over; between menus it runs on.
        if (isStageScene(oldSceneName)) {
            AS->stop();
            AS->play();
        }
    } else {
        changeClipForNewStage();
    }
    // Set last, because the test for a return from a stage needs the name of the scene before.
    oldSceneName = name;
}

// --- AudioRandom -----------------------------------------------------------------------------

void AudioRandom::declare(Declare<AudioRandom>& d) {
    d.field("bgm", &AudioRandom::bgm)
        .working("AS", &AudioRandom::AS)
        .working("oldEnum", &AudioRandom::oldEnum)
        .method("ChangeClip", &AudioRandom::ChangeClip);
}

void AudioRandom::validate(Validator& v) const { validateTracks(v); }

// Picks a track at once but leaves oldEnum at -1, so the first stage load the listener hears picks
// again for an index from 0 up.
void AudioRandom::awake() {
    AS = getComponent<AudioSource>();
    ChangeClip();
}

void AudioRandom::start() {
    listenForScenes();
    engine().dontDestroyOnLoad(&gameObject());
}

void AudioRandom::OnSceneLoaded() {
    if (!AS) return;
    if (!isStageScene(engine().activeSceneName())) {
        AS->setVolume(0);  // the track plays on, unheard
        return;
    }
    // Undoes the silence of a scene outside the stages. It is needed even when the stage index is
    // unchanged and the old track simply carries on.
    AS->setVolume(kStartVolume);
    changeClipForNewStage();
}

// --- MuteButton ------------------------------------------------------------------------------

void MuteButton::declare(Declare<MuteButton>& d) {
    d.field("soundWave", &MuteButton::soundWave)
        .working("currentVol", &MuteButton::currentVol)
        .method("OnButton", &MuteButton::OnButton);
}

void MuteButton::validate(Validator& v) const {
    if (!soundWave) v.error("soundWave", "needs the sound-wave mark to show and hide");
}

// Any stored value other than 0 counts as sound on and is held as 1, so OnButton() flips between
// exactly two states.
void MuteButton::start() {
    currentVol = stored::read(engine(), progress::kVolume) == 0 ? 0 : 1;
    if (soundWave) soundWave->setActive(currentVol != 0);
    applyVolumes(engine());
}

void MuteButton::OnButton() {
    currentVol = currentVol == 0 ? 1 : 0;
    if (soundWave) soundWave->setActive(currentVol != 0);
    // Must come before applyVolumes(), which takes the mute state from the store and not from
    // currentVol.
    stored::write(engine(), progress::kVolume.key, currentVol);
    applyVolumes(engine());
}

// --- VolumeSlider ----------------------------------------------------------------------------

void VolumeSlider::declare(Declare<VolumeSlider>& d) {
    d.field("music", &VolumeSlider::music)
        .field("label", &VolumeSlider::label)
        .field("format", &VolumeSlider::format)
        .method("Changed", &VolumeSlider::Changed);
}

void VolumeSlider::validate(Validator& v) const {
    if (!getComponent<Slider>()) v.error("music", "needs a Slider on the same object");
}

// Reads the percentage through the same call as applyVolumes(), so the slider and the loudness
// start from one number.
void VolumeSlider::start() {
    const int percent = progress::readPercent(
        engine().store(), music ? progress::kMusicVolume : progress::kEffectsVolume);
    if (auto* slider = getComponent<Slider>()) slider->setValue(percent, false);
    showLabel(percent);
}

void VolumeSlider::Changed() {
    const auto* slider = getComponent<Slider>();
    if (!slider) return;
    const int percent = slider->value;
    // Stored before it is applied, since applyVolumes() reads the store; the other way round the
    // sound would lag one change behind the slider.
    stored::write(engine(), music ? progress::kMusicVolume.key : progress::kEffectsVolume.key,
                  percent);
    applyVolumes(engine());
    showLabel(percent);
}

void VolumeSlider::showLabel(int percent) {
    Text* text = label ? label->getComponent<Text>() : nullptr;
    if (!text) return;
    // Works on a copy, so format keeps its placeholder for the next change: "{} %" with 80 shows
    // "80 %".
    std::string words = format;
    fillIn(words, "{}", std::to_string(percent));
    text->text = words;
}

}  // namespace cf
