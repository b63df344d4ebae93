#pragma once
// The parsed form of an MML text, shared by the parser (mml_parser.cpp) and the renderer
// (synth.cpp): per channel, its notes with their timbre and timing in seconds.

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace cf::mml {

enum class Wave { Pulse12, Pulse25, Square, Triangle, Saw, Sine, Noise, MetalNoise };

struct Envelope {
    double attack = 0.0;  // s
    double decay = 0.0;   // s
    double sustain = 1.0;
    double release = 0.02;  // s
};

struct Voice {
    Wave wave = Wave::Square;
    Envelope env;
    double volume = 12.0 / 15.0;
    double pan = 0.0;  // -1 … 1
    double vibratoCents = 0.0, vibratoRate = 0.0, vibratoDelay = 0.0;
    double glideSemitones = 0.0, glideTime = 0.0;
    double lowPass = 0.0, highPass = 0.0;  // Hz, 0 = off
};

struct Segment {
    double offset;  // s from the note start
    double freq;
    int midi;
};

struct NoteEvent {
    double start = 0.0;   // s
    double length = 0.0;  // s, including tied parts
    double gate = 1.0;    // fraction of the length that sounds
    std::vector<Segment> segments;
    Voice voice;
};

struct Echo {
    double delay = 0.0;  // s
    double feedback = 0.0;
    double mix = 0.0;
    bool on() const { return delay > 0.0 && mix > 0.0; }
    double tail() const {
        if (!on()) return 0.0;
        if (feedback <= 0.0) return delay;
        double repeats = std::ceil(std::log(1e-3) / std::log(std::min(feedback, 0.95)));
        return std::min(delay * repeats, 8.0);
    }
};

struct Channel {
    int index = 0;  // letter index, seeds the noise
    std::vector<NoteEvent> notes;
    double end = 0.0;  // s, where the channel's music ends
    Echo echo;
};

struct Score {
    bool loop = false;
    std::vector<Channel> channels;
};

// Throws MmlError with the line and column of the first fault.
Score parseScore(std::string_view text);

}  // namespace cf::mml
