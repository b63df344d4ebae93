#include "platform/audio/audio_source.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifndef __EMSCRIPTEN__  // the browser has no ALSA: SDL plays through Web Audio
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/audio/synth.h"
#include "platform/core/type_registry.h"
#include "platform/base/utf8.h"

namespace cf {

namespace {

#ifndef __EMSCRIPTEN__
// alsa-lib prints its own lines for every configuration it fails to open; SDL's error, in our
// one warning below, already says what a player needs.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

// Two bytes a sample: 176444 bytes at 44100 Hz stereo are 176400 / (2 · 2 · 44100) = 1 second. A
// short or zeroed header gives 0, which the source takes as a length it does not know.
double wavSeconds(const std::vector<uint8_t>& wav) {
    // Our WAVs are 44-byte-header 16-bit stereo PCM (toWav); read the rate to be safe.
    if (wav.size() < 44) return 0;
    uint32_t rate = 0;
    std::memcpy(&rate, wav.data() + 24, 4);
    uint16_t channels = 0;
    std::memcpy(&channels, wav.data() + 22, 2);
    if (rate == 0 || channels == 0) return 0;
    return static_cast<double>(wav.size() - 44) / (2.0 * channels * rate);
}

class MixerAudio final : public AudioBackend {
public:
    explicit MixerAudio(MusicLibrary* library)
        : library_(library), playing_(static_cast<size_t>(Mix_AllocateChannels(-1)), nullptr) {}
    ~MixerAudio() override {
        // Playback is halted before the chunks are freed, because the mixer reads their samples
        // for as long as a channel plays.
        Mix_HaltChannel(-1);
        for (auto& [name, c] : chunks_) Mix_FreeChunk(c.chunk);
        for (Mix_Chunk* c : partial_) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }

    double clipLength(const std::string& clip) override {
        const Clip* c = load(clip);
        return c ? c->seconds : 0;
    }

    int play(const std::string& clip, float volume, double from, bool loop) override {
        const Clip* c = load(clip);
        if (!c) return -1;
        Mix_Chunk* chunk = c->chunk;
        if (from > 0.01) {
            // Starting part-way: a chunk over the tail of the converted samples (the mixer
            // format, so no conversion), played once.
            int freq = 0, channels = 0;
            Uint16 format = 0;
            Mix_QuerySpec(&freq, &format, &channels);
            int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
            auto offset = static_cast<Uint32>(from * freq) * static_cast<Uint32>(frameBytes);
            if (frameBytes > 0 && offset < c->chunk->alen) {
                chunk = Mix_QuickLoad_RAW(c->chunk->abuf + offset, c->chunk->alen - offset);
                if (chunk) partial_.push_back(chunk);
                loop = false;
            }
        }
        if (!chunk) return -1;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            // All channels busy: grow the pool once rather than drop the sound.
            Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (channel >= 0) {
            Mix_Volume(channel, toMixer(volume));
            // Grows only with the channels, so a sound started in a frame allocates nothing.
            if (static_cast<size_t>(channel) >= playing_.size()) {
                playing_.resize(static_cast<size_t>(Mix_AllocateChannels(-1)), nullptr);
            }
            playing_[static_cast<size_t>(channel)] = chunk;
        }
        return channel;
    }
    void stop(int voice) override {
        if (voice < 0 || static_cast<size_t>(voice) >= playing_.size()) return;
        // The channel may already serve another sound once ours ended: halt only our own.
        Mix_Chunk*& ours = playing_[static_cast<size_t>(voice)];
        if (ours && Mix_GetChunk(voice) == ours) Mix_HaltChannel(voice);
        ours = nullptr;
    }
    void setVolume(int voice, float volume) override {
        if (voice >= 0) Mix_Volume(voice, toMixer(volume));
    }
    bool audible() const override { return true; }
    bool ready(const std::string& clip) override {
        return chunks_.contains(clip) || !library_->beingMade(clip);
    }

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        double seconds = 0;
    };
    static int toMixer(float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }
    const Clip* load(const std::string& name) {
        if (auto it = chunks_.find(name); it != chunks_.end()) {
            return it->second.chunk ? &it->second : nullptr;
        }
        Clip c;
        try {
            const std::vector<uint8_t>& wav = library_->wav(name);
            c.seconds = wavSeconds(wav);
            c.chunk =
                Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
            if (!c.chunk) Log::warning("audio: clip " + quote(name) + ": " + Mix_GetError());
        } catch (const std::exception& e) {
            Log::warning("audio: clip " + quote(name) + ": " + e.what());
        }
        auto& slot = chunks_[name];
        slot = c;
        return slot.chunk ? &slot : nullptr;
    }

    MusicLibrary* library_;
    std::map<std::string, Clip> chunks_;
    std::vector<Mix_Chunk*> playing_;  // by channel: what we started on it
    std::vector<Mix_Chunk*> partial_;
};

std::unique_ptr<AudioBackend>& current() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

double SilentAudio::clipLength(const std::string& clip) { return lengthOf_ ? lengthOf_(clip) : 0; }

void Audio::open(MusicLibrary* library, bool silent) {
    auto lengthFromLibrary = [library](const std::string& name) -> double {
        if (!library) return 0;
        try {
            return library->seconds(name);
        } catch (const std::exception& e) {
            Log::warning("audio: clip " + quote(name) + ": " + e.what());
            return 0;
        }
    };
    if (!silent && library) {
#ifndef __EMSCRIPTEN__
        snd_lib_error_set_handler(&quietAlsa);
#endif
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
            Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
            Mix_AllocateChannels(16);
            current() = std::make_unique<MixerAudio>(library);
            Log::info(std::string("audio: device opened (") + SDL_GetCurrentAudioDriver() + ")");
            return;
        }
        Log::warning(std::string("audio: no device could be opened (") + SDL_GetError() +
                     "); the game runs without sound");
    }
    current() = std::make_unique<SilentAudio>(lengthFromLibrary);
}

void Audio::close() { current().reset(); }

AudioBackend& Audio::backend() {
    if (!current()) current() = std::make_unique<SilentAudio>();
    return *current();
}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) { current() = std::move(backend); }

namespace {
float g_musicVolume = 1;
float g_effectsVolume = 1;
}  // namespace

void Audio::setGroupVolumes(float music, float effects) {
    g_musicVolume = std::clamp(music, 0.0f, 1.0f);
    g_effectsVolume = std::clamp(effects, 0.0f, 1.0f);
}

float Audio::groupVolume(bool music) { return music ? g_musicVolume : g_effectsVolume; }

void AudioSource::declare(Declare<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume, tuning::kFraction)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("music", &AudioSource::music)
        .working("time", &AudioSource::position_)
        .working("isPlaying", &AudioSource::playing_)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop);
}

void AudioSource::validate(Validator& v) const {
    // Written as a negated range so that NaN is rejected as well.
    if (!(volume >= 0 && volume <= 1)) v.error("volume", "must be from 0 to 1");
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

void AudioSource::play() {
    if (clip.empty()) return;
    AudioBackend& b = Audio::backend();
    if (voice_ >= 0) b.stop(voice_);
    voice_ = -1;
    // Play restarts a playing source; a stopped one starts where setTime put it (0 after stop).
    if (playing_) position_ = 0;
    playing_ = true;
    // A clip still being made (the title's music at a first start) is started by update() once
    // it is, where its time has got to by then: the frame does not wait for it.
    awaitingClip_ = !b.ready(clip);
    if (awaitingClip_) {
        length_ = 0;
        return;
    }
    length_ = b.clipLength(clip);
    if (length_ > 0 && position_ >= length_) position_ = 0;
    startVoice();
}

void AudioSource::startVoice() {
    voice_ = Audio::backend().play(clip, given_ = heardVolume(), position_, loop);
    voiceLoops_ = loop && position_ <= 0.01f;
}

void AudioSource::stop() {
    if (voice_ >= 0) Audio::backend().stop(voice_);
    voice_ = -1;
    playing_ = false;
    awaitingClip_ = false;
    position_ = 0;
}

void AudioSource::setTime(float seconds) {
    position_ = std::max(0.0f, seconds);
    if (length_ > 0) position_ = std::min(position_, static_cast<float>(length_));
    if (playing_ && !awaitingClip_) {
        if (voice_ >= 0) Audio::backend().stop(voice_);
        startVoice();
    }
}

void AudioSource::setVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (voice_ >= 0) Audio::backend().setVolume(voice_, given_ = heardVolume());
}

void AudioSource::update() {
    if (!playing_) return;
    if (voice_ >= 0 && given_ != heardVolume()) {
        Audio::backend().setVolume(voice_, given_ = heardVolume());
    }
    // Sound runs in real time: it does not stop when the game's time scale is 0.
    position_ += engine().unscaledDeltaTime();
    if (awaitingClip_) {
        if (!Audio::backend().ready(clip)) return;
        awaitingClip_ = false;
        length_ = Audio::backend().clipLength(clip);
        if (length_ > 0 && position_ >= length_) {
            if (!loop) {
                playing_ = false;
                position_ = 0;
                return;
            }
            position_ = static_cast<float>(std::fmod(position_, length_));
        }
        startVoice();
        return;
    }
    if (length_ <= 0 || position_ < length_) return;
    if (loop) {
        position_ = static_cast<float>(std::fmod(position_, length_));
        if (!voiceLoops_) {
            // A sound started part-way plays its tail once; the loop proper starts here.
            AudioBackend& b = Audio::backend();
            if (voice_ >= 0) b.stop(voice_);
            voice_ = b.play(clip, given_ = heardVolume(), 0, true);
            voiceLoops_ = true;
        }
        return;
    }
    voice_ = -1;
    playing_ = false;
    position_ = 0;
}

}  // namespace cf
