#pragma once
// Music across scene loads: one music object made on the title plays the menu track in the menus
// and a random stage track in the stage scenes, choosing again only for a new stage index; a
// simpler stage-only player; the sound button that mutes music and effects alike and stores
// "Volume"; and the two volume sliders of the settings.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class AudioSource;

// What both music players share: the stage tracks, the source on the same object that plays
// them, and the rule that a stage scene picks a new track only for a new stage index.
class StageTracks : public Behaviour {
public:
    std::vector<std::string> bgm;

    void onDestroy() override;
    void ChangeClip();

protected:
    void validateTracks(Validator& v) const;
    // OnSceneLoaded is called after every scene load from now on.
    void listenForScenes();
    virtual void OnSceneLoaded() = 0;
    void changeClipForNewStage();

    AudioSource* AS = nullptr;
    int oldEnum = -1;

private:
    int listener_ = 0;
};

// On the object tagged "Audio", beside its AudioSource (which starts the menu track itself).
class StageSelectAudio : public StageTracks {
public:
    std::string selectBgm;

    static void declare(Declare<StageSelectAudio>& d);
    void validate(Validator& v) const;
    void awake() override;
    void start() override;

private:
    void OnSceneLoaded() override;

    std::string oldSceneName;
};

// Plays stage tracks only, silently elsewhere. It has no duplicate guard: it belongs in a scene
// loaded once per run.
class AudioRandom : public StageTracks {
public:
    static void declare(Declare<AudioRandom>& d);
    void validate(Validator& v) const;
    void awake() override;
    void start() override;

private:
    void OnSceneLoaded() override;
};

// Gives the audio the stored volumes: the music and effects percentages, both silenced while
// "Volume" is 0. Every start of a sound control calls it, so what is heard and what the controls
// show agree from the first frame, after a deletion of the data too.
void applyVolumes(const Engine& engine);

class MuteButton : public Behaviour {
public:
    GameObject* soundWave = nullptr;

    static void declare(Declare<MuteButton>& d);
    void validate(Validator& v) const;
    void start() override;

    void OnButton();

private:
    int currentVol = 0;
};

// On a Slider: shows the stored music or effects volume and stores each change at once.
class VolumeSlider : public Behaviour {
public:
    bool music = true;            // the music volume; otherwise the effects volume
    GameObject* label = nullptr;  // a Text that shows the value as "{}"
    std::string format = "{} %";

    static void declare(Declare<VolumeSlider>& d);
    void validate(Validator& v) const;
    void start() override;

    // Bound to the slider's changes: stores and applies its value.
    void Changed();

private:
    void showLabel(int percent);
};

// Whether a scene is one of the two stage scenes (play and view mode).
bool isStageScene(const std::string& name);

}  // namespace cf
