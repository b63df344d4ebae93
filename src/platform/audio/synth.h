#pragma once
// Music and sound effects are short MML texts rendered to PCM at start-up, so the repository holds
// no binary audio. The dialect:
//
// Layout
//   ; comment            everything after ';' on a line is ignored
//   #TITLE any text      ignored (for people reading the file)
//   #LOOP                the piece is a seamless loop: its length is exactly the music's length and
//                        release/echo tails past the end are folded onto the start; without it the
//                        length is extended until the tails have died out (sound effects)
//   A cdef ...           a line starts with channel names (capital letters); 'ABC t96' sends the
//                        same text to channels A, B and C. A channel's lines concatenate, so loops
//                        may span lines. Each channel is monophonic; harmony uses more channels.
//
// Notes and timing (every channel keeps its own clock and state)
//   c d e f g a b        notes; '+' or '#' sharpens, '-' flattens (may repeat): c+ e- f##
//   c4 c8. c16..         length as a divisor of a whole note, each dot adds half the previous part;
//                        no number means the default length ('c.' dots the default length)
//   r r4 r8.             rest
//   &                    tie: 'c4&c16' or 'c4&16' holds one note; a tie to another pitch slurs
//                        (the pitch changes without a new attack)
//   l8  l4.              default length (start: l4)
//   t120                 tempo in quarter notes per minute, 20–400 (start: t120)
//   o4  < >              octave 0–8, '<' one down, '>' one up (start: o4; o4 a is 440 Hz)
//   v0–v15               volume (start: v12)
//   q1–q8                gate: the note sounds for q/8 of its length (start: q8)
//   p-100–p100           pan, left negative (start: p0)
//   [ ... ]3             repeat 3 times (no number: twice); may nest
//   [ ... : ... ]3       the part after ':' is skipped on the last pass
//   |                    bar line, ignored
//
// Timbre (per channel, takes effect for the following notes)
//   @0 @1 @2             pulse, duty 12.5 %, 25 %, 50 % (square)
//   @3 @4 @5             triangle, sawtooth, sine
//   @6 @7                noise (note pitch sets its clock), metallic short-period noise
//   @E a,d,s,r           envelope: attack, decay and release in ms, sustain level in % (start:
//                        @E0,0,100,20). Attacks and releases have a few ms minimum so note edges
//                        never click.
//   @V depth,rate,delay  vibrato: depth in cents, rate in Hz, onset delay in ms (@V0,0,0 = off)
//   @G semitones,ms      pitch glide: notes start this far above (below if negative) and fall to
//                        pitch over the time given (kick drums, zaps)
//   @F hz  @H hz         one-pole low-pass / high-pass filter on the notes (0 = off)
//   @D ms,feedback,mix   echo for the whole channel: delay in ms, feedback and wet level in %
//
// The mix keeps headroom and ends in a soft limiter, so peaks never clip harshly.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cf {

struct MmlError : std::runtime_error {
    int line;
    int column;
    std::string message;  // without the position
    // 'source' (a file name) prefixes the message when known.
    MmlError(int line, int column, const std::string& message, const std::string& source = {});
};

struct Pcm {
    int sampleRate = 44100;
    std::vector<int16_t> samples;  // interleaved stereo
    double seconds() const;
};

// Thrown by renderMml when it is asked to stop before it has finished.
struct RenderStopped : std::runtime_error {
    RenderStopped() : std::runtime_error("rendering stopped") {}
};

// Parses and renders an MML text. Throws MmlError with line/column for bad input. A long piece
// takes a while: `stop` ends it between notes (RenderStopped), so that quitting need not wait.
Pcm renderMml(std::string_view text, int sampleRate = 44100,
              const std::atomic<bool>* stop = nullptr);

// A RIFF WAV file in memory (16-bit stereo PCM).
std::vector<uint8_t> toWav(const Pcm& pcm);

// Renders every *.mml in a folder on first request, caching the WAV bytes under cacheDir keyed by
// a hash of the text so a second start-up does not render again. Safe to use from two threads: a
// worker may render ahead while the game asks for clips; a clip being rendered by one thread is
// waited for by the other, and different clips render side by side.
class MusicLibrary {
public:
    MusicLibrary(std::filesystem::path musicDir, std::optional<std::filesystem::path> cacheDir);
    ~MusicLibrary();  // stops the worker, in the middle of a clip if need be, and joins it
    MusicLibrary(const MusicLibrary&) = delete;
    MusicLibrary& operator=(const MusicLibrary&) = delete;

    // "menu", "stage1", "se_hit", … The reference stays valid for the library's lifetime.
    // Throws std::out_of_range for an unknown name and MmlError for a broken file.
    const std::vector<uint8_t>& wav(const std::string& name);
    std::vector<std::string> names() const;

    // Seconds of a clip. A looping piece's length is read from its score without rendering it,
    // so a silent run never pays for the music; other clips are rendered. A clip the worker is
    // still to measure is waited for rather than measured twice.
    double seconds(const std::string& name);

    // Prepares every clip on a worker thread, the named ones first, so that no frame renders or
    // reads a file when it starts a sound: with `renderMusic` every clip is rendered (a device
    // will play them), else only the lengths are made, the music's from their scores first and
    // then the sound effects' by rendering them. Failures are left for wav() and seconds() to
    // report.
    void renderAhead(const std::vector<std::string>& first, bool renderMusic = true);

    // Whether the worker has the clip still to prepare or a thread is making it now: asking for
    // it would wait.
    bool beingMade(const std::string& name) const;

    // How many texts this library has rendered (not taken from the cache).
    int renderCount() const;

private:
    std::string readText(const std::string& name) const;
    // The WAV bytes from the cache or a fresh render, without touching loaded_.
    std::vector<uint8_t> make(const std::string& name);
    // The score's length for a looping piece, else nothing (only a render tells).
    std::optional<double> loopLength(const std::string& name) const;
    void remember(const std::string& name, double seconds);

    std::filesystem::path musicDir_;
    std::optional<std::filesystem::path> cacheDir_;
    std::map<std::string, std::filesystem::path> files_;
    std::map<std::string, std::vector<uint8_t>> loaded_;
    std::set<std::string> rendering_;  // names a thread is making now
    std::set<std::string> ahead_;      // names the worker has still to prepare
    std::map<std::string, double> lengths_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    int renders_ = 0;
    // Stops renders in progress on any thread when the library goes (a clip half made is not
    // kept). Its own source, because the worker must not read worker_ while it is being set.
    // (A flag and a plain thread: emscripten's C++ library has no std::jthread.)
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace cf
