#pragma once
// Sound: audio sources play clips by name (music and effects from the MML library). The source
// keeps its own playback position in real time, so game logic and tests see the same position
// and isPlaying whether a device mixes the sound (SDL_mixer) or nothing does (the silent back end
// used headless, in CI and when no device opens).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class MusicLibrary;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Seconds; 0 when the clip is unknown or cannot be made.
    virtual double clipLength(const std::string& clip) = 0;
    // A voice handle, or -1 when nothing sounds (the source still counts time).
    virtual int play(const std::string& clip, float volume, double from, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void setVolume(int voice, float volume) = 0;
    virtual bool audible() const = 0;
    // False while the clip is still being made (a first start renders the music on a worker):
    // playing it now would hold the frame until it is done.
    virtual bool ready(const std::string&) { return true; }
};

// Counts nothing, plays nothing; clip lengths come from a function (the library, or a test's).
class SilentAudio final : public AudioBackend {
public:
    explicit SilentAudio(std::function<double(const std::string&)> lengthOf = {})
        : lengthOf_(std::move(lengthOf)) {}
    double clipLength(const std::string& clip) override;
    int play(const std::string&, float, double, bool) override { return -1; }
    void stop(int) override {}
    void setVolume(int, float) override {}
    bool audible() const override { return false; }

private:
    std::function<double(const std::string&)> lengthOf_;
};

// The audio of the running game: a device through SDL_mixer, else silence with a log line.
class Audio {
public:
    // Opens the device unless `silent`; the library renders clips the first time they play.
    static void open(MusicLibrary* library, bool silent);
    static void close();
    static AudioBackend& backend();
    // For tests: use this back end until reset (nullptr gives the default silent one).
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    // The player's two volumes, 0 to 1: every source sounds at its own volume times its group's
    // (music or effects); a change reaches the sources already playing within a frame.
    static void setGroupVolumes(float music, float effects);
    static float groupVolume(bool music);
};

class AudioSource : public Behaviour {
public:
    std::string clip;  // "menu", "stage1", "se_hit", …
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool music = false;  // sounds at the music volume; otherwise at the effects volume

    static void declare(Declare<AudioSource>& d);
    void validate(Validator& v) const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update();

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Playback position in seconds; setting it while playing restarts the sound there.
    float time() const { return position_; }
    void setTime(float seconds);
    void setVolume(float v);
    // What the device is given: the source's volume times its group's.
    float heardVolume() const { return volume * Audio::groupVolume(music); }

private:
    void startVoice();

    float position_ = 0;
    bool playing_ = false;
    int voice_ = -1;
    bool voiceLoops_ = false;    // the device loops the voice itself
    bool awaitingClip_ = false;  // playing, its time counted, until the clip is made
    float given_ = 0;            // the volume the voice was last given
    double length_ = 0;
};

}  // namespace cf
