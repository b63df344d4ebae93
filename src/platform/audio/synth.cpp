#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <utility>

namespace cf {

namespace {

// Bump when the sound of a text changes, so stale cache files are not used.
constexpr std::string_view kSynthVersion = "cf-synth-1";

constexpr double kMaxSeconds = 600.0;
constexpr double kMinAttack = 0.002;   // s; below this a note edge clicks
constexpr double kMinRelease = 0.006;  // s
constexpr double kMasterGain = 0.32;
constexpr double kLimiterKnee = 0.6;  // linear below this level, soft above
constexpr int kControlStep = 16;      // samples between pitch updates

std::string positionText(int line, int column, const std::string& message,
                         const std::string& source) {
    std::string text = source.empty() ? std::string() : source + ": ";
    return text + "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           message;
}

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

// The text of one channel: its lines concatenated, with the source position of every character.
struct ChannelSource {
    std::string text;
    std::vector<std::pair<int, int>> pos;
    void append(std::string_view body, int line, int column) {
        for (std::size_t i = 0; i < body.size(); ++i) {
            text.push_back(body[i]);
            pos.emplace_back(line, column + static_cast<int>(i));
        }
        text.push_back(' ');  // a line end separates tokens
        pos.emplace_back(line, column + static_cast<int>(body.size()));
    }
};

struct Score {
    bool loop = false;
    std::vector<Channel> channels;
};

double midiToHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

class ChannelParser {
public:
    ChannelParser(const ChannelSource& src, int index) : s_(src.text), pos_(src.pos) {
        channel_.index = index;
    }

    Channel parse() {
        matchBrackets();
        while (i_ < s_.size()) step();
        if (tiePending_) fail(tieAt_, "'&' must be followed by a note or a length");
        channel_.end = time_;
        return std::move(channel_);
    }

private:
    struct Loop {
        std::size_t bodyStart;
        std::size_t after;  // past ']' and its count
        int remaining;
    };

    [[noreturn]] void fail(std::size_t at, const std::string& message) const {
        at = std::min(at, pos_.size() - 1);
        throw MmlError(pos_[at].first, pos_[at].second, message);
    }

    bool isDigit(std::size_t at) const {
        return at < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at]));
    }

    std::optional<int> number() {
        if (!isDigit(i_)) return std::nullopt;
        std::size_t start = i_;
        long value = 0;
        while (isDigit(i_)) {
            value = value * 10 + (s_[i_] - '0');
            if (value > 1000000) fail(start, "number too large");
            ++i_;
        }
        return static_cast<int>(value);
    }

    int signedNumber(const char* what) {
        std::size_t start = i_;
        bool negative = false;
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) negative = s_[i_++] == '-';
        auto n = number();
        if (!n) fail(start, std::string("expected a number for ") + what);
        return negative ? -*n : *n;
    }

    int ranged(std::size_t at, std::optional<int> n, int lo, int hi, const char* what) {
        if (!n) fail(at, std::string("expected a number after ") + what);
        if (*n < lo || *n > hi) {
            fail(at, std::string(what) + " must be " + std::to_string(lo) + "–" +
                         std::to_string(hi) + ", got " + std::to_string(*n));
        }
        return *n;
    }

    // "a,b,c" after a two-letter command; spaces around commas are allowed.
    std::vector<int> list(std::size_t at, int count, const char* what) {
        std::vector<int> values;
        for (int k = 0; k < count; ++k) {
            while (i_ < s_.size() && s_[i_] == ' ') ++i_;
            values.push_back(signedNumber(what));
            while (i_ < s_.size() && s_[i_] == ' ') ++i_;
            if (k + 1 < count) {
                if (i_ >= s_.size() || s_[i_] != ',') {
                    fail(at, std::string(what) + " takes " + std::to_string(count) +
                                 " comma-separated numbers");
                }
                ++i_;
            }
        }
        return values;
    }

    // Length in whole notes: an optional divisor, then dots.
    double length(std::size_t at) {
        double base = defaultLength_;
        if (auto n = number()) {
            if (*n < 1 || *n > 192) fail(at, "note length must be 1–192");
            base = 1.0 / *n;
        }
        double add = base / 2.0;
        while (i_ < s_.size() && s_[i_] == '.') {
            base += add;
            add /= 2.0;
            ++i_;
        }
        return base;
    }

    double wholeToSeconds(double whole) const { return whole * 4.0 * 60.0 / tempo_; }

    void advance(std::size_t at, double seconds) {
        time_ += seconds;
        if (time_ > kMaxSeconds) fail(at, "the piece is longer than 10 minutes");
    }

    void matchBrackets() {
        std::vector<std::size_t> open;
        for (std::size_t k = 0; k < s_.size(); ++k) {
            if (s_[k] == '[') {
                open.push_back(k);
            } else if (s_[k] == ']') {
                if (open.empty()) fail(k, "']' without a matching '['");
                std::size_t o = open.back();
                open.pop_back();
                std::size_t save = i_;
                i_ = k + 1;
                std::optional<int> n = number();
                int count = n ? *n : 2;
                if (count < 1 || count > 999) fail(k, "loop count must be 1–999");
                loops_[o] = Loop{o + 1, i_, count};
                i_ = save;
            }
        }
        if (!open.empty()) fail(open.back(), "'[' is never closed");
    }

    void note(std::size_t at, int semitone) {
        while (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '#' || s_[i_] == '-')) {
            semitone += s_[i_] == '-' ? -1 : 1;
            ++i_;
        }
        int midi = 12 * (octave_ + 1) + semitone;
        double seconds = wholeToSeconds(length(at));
        if (tiePending_) {
            tiePending_ = false;
            NoteEvent& last = channel_.notes.back();
            if (last.segments.back().midi != midi) {
                last.segments.push_back(Segment{last.length, midiToHz(midi), midi});
            }
            last.length += seconds;
        } else {
            NoteEvent ev;
            ev.start = time_;
            ev.length = seconds;
            ev.gate = gate_ / 8.0;
            ev.segments.push_back(Segment{0.0, midiToHz(midi), midi});
            ev.voice = voice_;
            channel_.notes.push_back(std::move(ev));
        }
        advance(at, seconds);
        afterNote();
    }

    // A tie may follow a note directly: '&16' extends it, '&c' waits for the next note.
    void afterNote() {
        for (;;) {
            std::size_t k = i_;
            while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\t' || s_[k] == '|')) ++k;
            if (k >= s_.size() || s_[k] != '&') return;
            tieAt_ = k;
            i_ = k + 1;
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
            if (isDigit(i_) || (i_ < s_.size() && s_[i_] == '.')) {
                double seconds = wholeToSeconds(length(tieAt_));
                channel_.notes.back().length += seconds;
                advance(tieAt_, seconds);
                continue;
            }
            tiePending_ = true;
            return;
        }
    }

    void atCommand(std::size_t at) {
        if (isDigit(i_)) {
            int n = ranged(at, number(), 0, 7, "timbre @");
            voice_.wave = static_cast<Wave>(n);
            return;
        }
        if (i_ >= s_.size()) fail(at, "expected a timbre number or command after '@'");
        char c = s_[i_++];
        switch (c) {
            case 'E': {
                auto v = list(at, 4, "@E");
                if (v[0] < 0 || v[1] < 0 || v[3] < 0 || v[2] < 0 || v[2] > 100) {
                    fail(at, "@E needs non-negative times and a sustain level of 0–100");
                }
                voice_.env = Envelope{v[0] / 1000.0, v[1] / 1000.0, v[2] / 100.0, v[3] / 1000.0};
                return;
            }
            case 'V': {
                auto v = list(at, 3, "@V");
                if (v[0] < 0 || v[0] > 200 || v[1] < 0 || v[1] > 30 || v[2] < 0) {
                    fail(at, "@V needs depth 0–200 cents, rate 0–30 Hz, delay ≥ 0 ms");
                }
                voice_.vibratoCents = v[0];
                voice_.vibratoRate = v[1];
                voice_.vibratoDelay = v[2] / 1000.0;
                return;
            }
            case 'G': {
                auto v = list(at, 2, "@G");
                if (v[0] < -60 || v[0] > 60 || v[1] < 0) {
                    fail(at, "@G needs -60–60 semitones and a time ≥ 0 ms");
                }
                voice_.glideSemitones = v[0];
                voice_.glideTime = v[1] / 1000.0;
                return;
            }
            case 'F':
            case 'H': {
                int hz = ranged(at, number(), 0, 20000, c == 'F' ? "@F" : "@H");
                (c == 'F' ? voice_.lowPass : voice_.highPass) = hz;
                return;
            }
            case 'D': {
                auto v = list(at, 3, "@D");
                if (v[0] < 0 || v[0] > 2000 || v[1] < 0 || v[1] > 95 || v[2] < 0 || v[2] > 100) {
                    fail(at, "@D needs delay 0–2000 ms, feedback 0–95 %, mix 0–100 %");
                }
                channel_.echo = Echo{v[0] / 1000.0, v[1] / 100.0, v[2] / 100.0};
                return;
            }
            default:
                fail(at, std::string("unknown command '@") + c + "'");
        }
    }

    void step() {
        std::size_t at = i_;
        char c = s_[i_++];
        if (tiePending_ && (c == 'r' || c == '[' || c == ']' || c == ':')) {
            fail(tieAt_, "'&' must be followed by a note or a length");
        }
        static constexpr std::array<int, 7> kSemitone = {9, 11, 0, 2, 4, 5, 7};  // a … g
        switch (c) {
            case ' ':
            case '\t':
            case '|':
                return;
            case 'a':
            case 'b':
            case 'c':
            case 'd':
            case 'e':
            case 'f':
            case 'g':
                note(at, kSemitone[c - 'a']);
                return;
            case 'r':
                advance(at, wholeToSeconds(length(at)));
                return;
            case 'o':
                octave_ = ranged(at, number(), 0, 8, "octave o");
                return;
            case '<':
            case '>':
                octave_ += c == '>' ? 1 : -1;
                if (octave_ < 0 || octave_ > 8) fail(at, "octave out of range 0–8");
                return;
            case 'l': {
                if (!isDigit(i_)) fail(at, "expected a number after l");
                defaultLength_ = length(at);
                return;
            }
            case 't':
                tempo_ = ranged(at, number(), 20, 400, "tempo t");
                return;
            case 'v':
                voice_.volume = ranged(at, number(), 0, 15, "volume v") / 15.0;
                return;
            case 'q':
                gate_ = ranged(at, number(), 1, 8, "gate q");
                return;
            case 'p': {
                int p = signedNumber("pan p");
                if (p < -100 || p > 100) fail(at, "pan p must be -100–100");
                voice_.pan = p / 100.0;
                return;
            }
            case '@':
                atCommand(at);
                return;
            case '&':
                fail(at, "'&' must follow a note");
            case '[': {
                Loop loop = loops_.at(at);
                stack_.push_back(loop);
                return;
            }
            case ':': {
                if (stack_.empty()) fail(at, "':' outside a loop");
                if (stack_.back().remaining == 1) {
                    i_ = stack_.back().after;
                    stack_.pop_back();
                }
                return;
            }
            case ']': {
                Loop& loop = stack_.back();
                if (--loop.remaining > 0) {
                    i_ = loop.bodyStart;
                } else {
                    i_ = loop.after;
                    stack_.pop_back();
                }
                return;
            }
            default:
                if (std::isprint(static_cast<unsigned char>(c))) {
                    fail(at, std::string("unknown command '") + c + "'");
                }
                fail(at, "unexpected character");
        }
    }

    const std::string& s_;
    const std::vector<std::pair<int, int>>& pos_;
    std::size_t i_ = 0;
    std::map<std::size_t, Loop> loops_;
    std::vector<Loop> stack_;
    Channel channel_;
    Voice voice_;
    double time_ = 0.0;
    double tempo_ = 120.0;
    double defaultLength_ = 0.25;
    int octave_ = 4;
    int gate_ = 8;
    bool tiePending_ = false;
    std::size_t tieAt_ = 0;
};

Score parseScore(std::string_view text) {
    Score score;
    std::map<char, ChannelSource> sources;
    int lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++lineNo;
        start = end + 1;
        if (auto semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        std::size_t k = 0;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        if (k == line.size()) continue;
        if (line[k] == '#') {
            std::size_t w = k + 1;
            while (w < line.size() && std::isalpha(static_cast<unsigned char>(line[w]))) ++w;
            std::string_view word = line.substr(k + 1, w - k - 1);
            if (word == "LOOP" && w == line.size()) {
                score.loop = true;
            } else if (word != "TITLE") {
                throw MmlError(lineNo, static_cast<int>(k) + 1,
                               "unknown directive '#" + std::string(word) + "'");
            }
            continue;
        }
        std::size_t names = k;
        while (names < line.size() && line[names] >= 'A' && line[names] <= 'Z') ++names;
        if (names == k || (names < line.size() && line[names] != ' ' && line[names] != '\t')) {
            throw MmlError(lineNo, static_cast<int>(names == k ? k : names) + 1,
                           "a line must start with channel names (A–Z) and a space");
        }
        std::string_view body = line.substr(names);
        for (std::size_t n = k; n < names; ++n) {
            sources[line[n]].append(body, lineNo, static_cast<int>(names) + 1);
        }
        if (end == text.size()) break;
    }
    for (auto& [name, src] : sources) {
        score.channels.push_back(ChannelParser(src, name - 'A').parse());
    }
    return score;
}

// Band-limited step correction, so pulses and saws do not alias into a harsh buzz.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Noise {
    uint32_t lfsr;
    double clock = 0.0;
    double value = 1.0;
    double next(double rate, bool metallic) {
        clock += rate;
        while (clock >= 1.0) {
            clock -= 1.0;
            uint32_t bit = (lfsr ^ (lfsr >> (metallic ? 6 : 1))) & 1u;
            lfsr = (lfsr >> 1) | (bit << 14);
            value = (lfsr & 1u) ? 1.0 : -1.0;
        }
        return value;
    }
};

double envelopeAt(const Envelope& e, double t) {
    double attack = std::max(e.attack, kMinAttack);
    if (t < attack) return t / attack;
    t -= attack;
    if (t < e.decay) {
        double u = 1.0 - t / e.decay;
        return e.sustain + (1.0 - e.sustain) * u * u;
    }
    return e.sustain;
}

constexpr int kSineTable = 4096;

// A table with linear interpolation: far cheaper than std::sin per sample and its error (about
// 1e-6) is below 16-bit resolution.
double sineAt(double phase) {
    static const std::vector<double> table = [] {
        std::vector<double> t(kSineTable + 1);
        for (int k = 0; k <= kSineTable; ++k) {
            t[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * k / kSineTable);
        }
        return t;
    }();
    double x = phase * kSineTable;
    auto k = static_cast<std::size_t>(x);
    double f = x - static_cast<double>(k);
    return table[k] + f * (table[k + 1] - table[k]);
}

void renderNote(const NoteEvent& ev, int sampleRate, Noise& noise, std::vector<float>& left,
                std::vector<float>& right) {
    const Voice& v = ev.voice;
    const double sr = sampleRate;
    const long long first = std::llround(ev.start * sr);
    const long long gateEnd = std::llround((ev.start + ev.length * ev.gate) * sr);
    const double release = std::max(v.env.release, kMinRelease);
    const long long total = gateEnd - first + static_cast<long long>(std::ceil(release * sr));
    if (gateEnd <= first) return;

    double gainL = v.volume * std::min(1.0, 1.0 - v.pan);
    double gainR = v.volume * std::min(1.0, 1.0 + v.pan);
    double waveGain = 0.0;
    switch (v.wave) {
        case Wave::Pulse12:
        case Wave::Pulse25:
        case Wave::Square:
            waveGain = 0.5;
            break;
        case Wave::Triangle:
            waveGain = 0.85;
            break;
        case Wave::Saw:
            waveGain = 0.45;
            break;
        case Wave::Sine:
            waveGain = 0.75;
            break;
        case Wave::Noise:
        case Wave::MetalNoise:
            waveGain = 0.4;
            break;
    }
    const double duty = v.wave == Wave::Pulse12 ? 0.125 : v.wave == Wave::Pulse25 ? 0.25 : 0.5;
    const double lpA = v.lowPass > 0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * v.lowPass / sr) : 1;
    const double hpA =
        v.highPass > 0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * v.highPass / sr) : 0;
    const double gateSeconds = static_cast<double>(gateEnd - first) / sr;
    const double releaseFrom = envelopeAt(v.env, gateSeconds);

    double phase = 0.0, lp = 0.0, hpLow = 0.0, dt = 0.0, noiseRate = 0.0;
    std::size_t seg = 0;
    for (long long n = 0; n < total; ++n) {
        long long at = first + n;
        if (at >= static_cast<long long>(left.size())) break;
        double t = n / sr;
        // Pitch moves slowly, so glide and vibrato are worked out every few samples only.
        if (n % kControlStep == 0) {
            while (seg + 1 < ev.segments.size() && t >= ev.segments[seg + 1].offset) ++seg;
            double freq = ev.segments[seg].freq;
            if (v.glideSemitones != 0.0 && t < v.glideTime) {
                double u = 1.0 - t / v.glideTime;
                freq *= std::exp2(v.glideSemitones * u * u / 12.0);
            }
            if (v.vibratoCents > 0.0 && t > v.vibratoDelay) {
                double fade = std::min(1.0, (t - v.vibratoDelay) / 0.15);
                double s = std::sin(2.0 * std::numbers::pi * v.vibratoRate * (t - v.vibratoDelay));
                freq *= std::exp2(v.vibratoCents * fade * s / 1200.0);
            }
            dt = std::min(freq / sr, 0.5);
            noiseRate = freq * 16.0 / sr;
        }

        double x = 0.0;
        switch (v.wave) {
            case Wave::Pulse12:
            case Wave::Pulse25:
            case Wave::Square: {
                double p2 = phase + 1.0 - duty;
                if (p2 >= 1.0) p2 -= 1.0;
                x = (phase < duty ? 1.0 : 0.0) - duty;  // zero mean whatever the duty
                x += 0.5 * (polyBlep(phase, dt) - polyBlep(p2, dt));
                x *= 2.0;
                break;
            }
            case Wave::Triangle:
                x = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case Wave::Saw:
                x = 2.0 * phase - 1.0 - polyBlep(phase, dt);
                break;
            case Wave::Sine:
                x = sineAt(phase);
                break;
            case Wave::Noise:
            case Wave::MetalNoise:
                x = noise.next(std::min(noiseRate, 1.0), v.wave == Wave::MetalNoise);
                break;
        }
        phase += dt;  // dt is at most 0.5, so one subtraction wraps it
        if (phase >= 1.0) phase -= 1.0;

        lp += lpA * (x - lp);
        x = lp;
        if (hpA > 0.0) {
            hpLow += hpA * (x - hpLow);
            x -= hpLow;
        }

        double env;
        if (n < gateEnd - first) {
            env = envelopeAt(v.env, t);
        } else {
            double u = 1.0 - (t - gateSeconds) / release;
            env = u > 0.0 ? releaseFrom * u * u : 0.0;
        }
        double y = x * env * waveGain;
        left[at] += static_cast<float>(y * gainL);
        right[at] += static_cast<float>(y * gainR);
    }
}

void applyEcho(const Echo& echo, int sampleRate, std::vector<float>& buf) {
    const std::size_t d = static_cast<std::size_t>(std::llround(echo.delay * sampleRate));
    if (d == 0) return;
    std::vector<float> wet(buf.size(), 0.0f);
    for (std::size_t n = d; n < buf.size(); ++n) {
        wet[n] = static_cast<float>(buf[n - d] + echo.feedback * wet[n - d]);
    }
    for (std::size_t n = 0; n < buf.size(); ++n) {
        buf[n] += static_cast<float>(echo.mix * wet[n]);
    }
}

// Linear up to the knee, then bends smoothly towards (never reaching) full scale.
double softLimit(double x) {
    double a = std::abs(x);
    if (a <= kLimiterKnee) return x;
    double over = (a - kLimiterKnee) / (1.0 - kLimiterKnee);
    double y = kLimiterKnee + (1.0 - kLimiterKnee) * std::tanh(over);
    return x < 0 ? -y : y;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

std::string hashHex(std::string_view text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    mix(kSynthVersion);
    mix(text);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool looksLikeWav(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 44) return false;
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF") return false;
    uint32_t riffSize = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    return riffSize + 8 == bytes.size();
}

}  // namespace

MmlError::MmlError(int line, int column, const std::string& message, const std::string& source)
    : std::runtime_error(positionText(line, column, message, source)),
      line(line),
      column(column),
      message(message) {}

double Pcm::seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size() / 2) / sampleRate : 0.0;
}

Pcm renderMml(std::string_view text, int sampleRate) {
    if (sampleRate < 8000 || sampleRate > 192000) {
        throw std::invalid_argument("sample rate must be 8000–192000");
    }
    Score score = parseScore(text);
    const double sr = sampleRate;

    double musicEnd = 0.0, tailEnd = 0.0;
    for (const Channel& ch : score.channels) {
        musicEnd = std::max(musicEnd, ch.end);
        double last = ch.end;
        for (const NoteEvent& ev : ch.notes) {
            last = std::max(
                last, ev.start + ev.length * ev.gate + std::max(ev.voice.env.release, kMinRelease));
        }
        tailEnd = std::max(tailEnd, last + ch.echo.tail());
    }
    const std::size_t length = static_cast<std::size_t>(std::llround(musicEnd * sr));
    const std::size_t work = static_cast<std::size_t>(std::ceil(tailEnd * sr)) + 1;

    std::vector<float> mixL(work, 0.0f), mixR(work, 0.0f);
    std::vector<float> left(work), right(work);
    for (const Channel& ch : score.channels) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        Noise noise{0x4a3bu ^ static_cast<uint32_t>(ch.index * 0x111u + 1u)};
        for (const NoteEvent& ev : ch.notes) renderNote(ev, sampleRate, noise, left, right);
        if (ch.echo.on()) {
            applyEcho(ch.echo, sampleRate, left);
            applyEcho(ch.echo, sampleRate, right);
        }
        for (std::size_t n = 0; n < work; ++n) {
            mixL[n] += left[n];
            mixR[n] += right[n];
        }
    }

    std::size_t outFrames = work;
    if (score.loop && length > 0) {
        // What rings past the end sounds again over the start, as it would after a real loop.
        for (std::size_t n = length; n < work; ++n) {
            mixL[n % length] += mixL[n];
            mixR[n % length] += mixR[n];
        }
        outFrames = length;
    } else {
        // Drop the silent part of the tail estimate.
        while (outFrames > length && std::abs(mixL[outFrames - 1]) < 1e-5f &&
               std::abs(mixR[outFrames - 1]) < 1e-5f) {
            --outFrames;
        }
    }

    // Percussive notes (a sine kick, a decaying pulse) leave a little DC; a 10 Hz high-pass takes
    // it out. A loop first runs once through itself so the filter state at the seam is the steady
    // one.
    const double r = 1.0 - 2.0 * std::numbers::pi * 10.0 / sr;
    for (std::vector<float>* ch : {&mixL, &mixR}) {
        std::vector<float>& x = *ch;
        double prevIn = 0.0, prevOut = 0.0;
        for (int pass = score.loop ? 0 : 1; pass < 2; ++pass) {
            for (std::size_t n = 0; n < outFrames; ++n) {
                double in = x[n];
                double out = in - prevIn + r * prevOut;
                prevIn = in;
                prevOut = out;
                if (pass == 1) x[n] = static_cast<float>(out);
            }
        }
    }

    Pcm pcm;
    pcm.sampleRate = sampleRate;
    pcm.samples.resize(outFrames * 2);
    for (std::size_t n = 0; n < outFrames; ++n) {
        for (int c = 0; c < 2; ++c) {
            double x = softLimit((c == 0 ? mixL[n] : mixR[n]) * kMasterGain);
            double scaled = x * 32767.0;
            pcm.samples[2 * n + c] = static_cast<int16_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
        }
    }
    return pcm;
}

std::vector<uint8_t> toWav(const Pcm& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);  // stereo
    put32(out, static_cast<uint32_t>(pcm.sampleRate));
    put32(out, static_cast<uint32_t>(pcm.sampleRate) * 4);  // bytes per second
    put16(out, 4);                                          // bytes per frame
    put16(out, 16);                                         // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    out.resize(44 + dataBytes);
    uint8_t* p = out.data() + 44;
    for (int16_t s : pcm.samples) {
        auto u = static_cast<uint16_t>(s);
        *p++ = static_cast<uint8_t>(u & 0xff);
        *p++ = static_cast<uint8_t>(u >> 8);
    }
    return out;
}

MusicLibrary::MusicLibrary(std::filesystem::path musicDir,
                           std::optional<std::filesystem::path> cacheDir)
    : musicDir_(std::move(musicDir)), cacheDir_(std::move(cacheDir)) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(musicDir_, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mml") {
            files_[entry.path().stem().string()] = entry.path();
        }
    }
}

std::vector<std::string> MusicLibrary::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, path] : files_) out.push_back(name);
    return out;
}

int MusicLibrary::renderCount() const {
    std::lock_guard lock(mutex_);
    return renders_;
}

const std::vector<uint8_t>& MusicLibrary::wav(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    auto file = files_.find(name);
    if (file == files_.end()) throw std::out_of_range("no music named '" + name + "'");

    std::ifstream in(file->second, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + file->second.string());

    std::optional<std::filesystem::path> cached;
    if (cacheDir_) {
        cached = *cacheDir_ / (name + "-" + hashHex(text) + ".wav");
        std::ifstream c(*cached, std::ios::binary);
        if (c) {
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(c)),
                                       std::istreambuf_iterator<char>());
            if (looksLikeWav(bytes)) return loaded_[name] = std::move(bytes);
        }
    }

    std::vector<uint8_t> bytes;
    try {
        bytes = toWav(renderMml(text));
    } catch (const MmlError& e) {
        throw MmlError(e.line, e.column, e.message, file->second.filename().string());
    }
    ++renders_;

    if (cached) {
        // The cache only saves time: any failure here just means rendering again next time.
        std::error_code ec;
        std::filesystem::create_directories(*cacheDir_, ec);
        std::filesystem::path tmp = *cached;
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) std::filesystem::remove(tmp, ec);
        }
        if (std::filesystem::exists(tmp, ec)) {
            std::filesystem::rename(tmp, *cached, ec);
            if (ec) std::filesystem::remove(tmp, ec);
        }
        // Older renders of the same name are dead weight once the text has changed.
        std::string prefix = name + "-";
        for (const auto& entry : std::filesystem::directory_iterator(*cacheDir_, ec)) {
            std::string f = entry.path().filename().string();
            if (f.size() == prefix.size() + 20 && f.starts_with(prefix) && f.ends_with(".wav") &&
                entry.path() != *cached &&
                std::all_of(f.begin() + static_cast<long>(prefix.size()), f.end() - 4, [](char ch) {
                    return std::isxdigit(static_cast<unsigned char>(ch));
                })) {
                std::error_code rm;
                std::filesystem::remove(entry.path(), rm);
            }
        }
    }
    return loaded_[name] = std::move(bytes);
}

}  // namespace cf
