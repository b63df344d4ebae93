#pragma once
// Music across scene loads: one music object made on the title plays the menu track in the menus
// and a random stage track in the stage scenes, choosing again only for a new stage index; a
// simpler stage-only player; and the sound button that mutes and stores "Volume".

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class AudioSource;

// On the object tagged "Audio", beside its AudioSource (which starts the menu track itself).
class StageSelectAudio : public Behaviour {
public:
    std::string selectBgm;
    std::vector<std::string> bgm;

    static void declare(Declare<StageSelectAudio>& d);
    void validate(Validator& v) const;
    void awake() override;
    void start() override;
    void onDestroy() override;

    void OnSceneLoaded();
    void ChangeClip();

private:
    AudioSource* AS = nullptr;
    int oldEnum = -1;
    std::string oldSceneName;
    int listener_ = 0;
};

// Plays stage tracks only, silently elsewhere. It has no duplicate guard: it belongs in a scene
// loaded once per run.
class AudioRandom : public Behaviour {
public:
    std::vector<std::string> bgm;

    static void declare(Declare<AudioRandom>& d);
    void validate(Validator& v) const;
    void awake() override;
    void start() override;
    void onDestroy() override;

    void OnSceneLoaded();
    void ChangeClip();

private:
    AudioSource* AS = nullptr;
    int oldEnum = -1;
    int listener_ = 0;
};

class MuteButton : public Behaviour {
public:
    GameObject* soundWave = nullptr;

    static void declare(Declare<MuteButton>& d);
    void validate(Validator& v) const;
    void start() override;

    void OnButton();

private:
    GameObject* audioObj = nullptr;
    int currentVol = 0;
};

// Whether a scene is one of the two stage scenes (play and view mode).
bool isStageScene(const std::string& name);

}  // namespace cf
