// The MML dialect of synth.h read into a Score: channel lines gathered per channel, then each
// channel's text parsed with its own clock and state.

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "platform/audio/mml_score.h"
#include "platform/audio/synth.h"

namespace cf {

namespace {

// Bounds each channel's clock. Nested loops multiply, so a short text could otherwise unroll into
// hours of notes. The message in advance spells out the same 10 minutes.
constexpr double kMaxSeconds = 600.0;

std::string positionText(int line, int column, const std::string& message,
                         const std::string& source) {
    std::string text = source.empty() ? std::string() : source + ": ";
    return text + "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           message;
}

// The text of one channel: its lines concatenated, with the source position of every character.
struct ChannelSource {
    std::string text;
    std::vector<std::pair<int, int>> pos;
    // Adds one entry to pos for each character of text, so the two stay equally long and an index
    // into one fits the other. In "A cde" the body starts at column 2 with the space, which puts c
    // at column 3.
    void append(std::string_view body, int line, int column) {
        for (std::size_t i = 0; i < body.size(); ++i) {
            text.push_back(body[i]);
            pos.emplace_back(line, column + static_cast<int>(i));
        }
        text.push_back(' ');  // a line end separates tokens
        pos.emplace_back(line, column + static_cast<int>(body.size()));
    }
};

using namespace mml;

// Equal temperament from A = 440 Hz at 69; 60 gives about 261.6 Hz.
double midiToHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Walks the text with a single cursor, i_, one command a step. Loops move the cursor back instead
// of copying text, so octave, tempo, length and voice carry over from one pass to the next. Each
// channel has its own parser: a tempo set in one does not touch the others. It refers to the
// ChannelSource, which must outlive it, and parse moves the result out, so it serves once.
class ChannelParser {
public:
    ChannelParser(const ChannelSource& src, int index) : s_(src.text), pos_(src.pos) {
        channel_.index = index;
    }

    Channel parse() {
        matchBrackets();
        while (i_ < s_.size()) step();
        if (tiePending_) fail(tieAt_, "'&' must be followed by a note or a length");
        // Taken from the clock and not from the last note, so closing rests count.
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
        // An error at the end of the text may point past it. The clamp needs pos_ to be non-empty,
        // which the space added by append ensures.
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
            // Checked at each digit, so a long run of digits is refused before it can overflow.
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

    // The error is placed at the command, not at its number.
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
        // Each dot adds half of what the one before added: "4." is 0.25 + 0.125 = 0.375 and "4.."
        // is 0.4375. Without a number the dots extend the default length.
        double add = base / 2.0;
        while (i_ < s_.size() && s_[i_] == '.') {
            base += add;
            add /= 2.0;
            ++i_;
        }
        return base;
    }

    // The tempo counts quarter notes a minute: at 120 a quarter lasts 0.25 · 4 · 60 / 120 = 0.5 s.
    double wholeToSeconds(double whole) const { return whole * 4.0 * 60.0 / tempo_; }

    void advance(std::size_t at, double seconds) {
        time_ += seconds;
        if (time_ > kMaxSeconds) fail(at, "the piece is longer than 10 minutes");
    }

    // Pairs the brackets before the first step, so that '[' knows its count in advance and ']' in
    // step can rely on a non-empty stack_. In "[c]3" the body starts at 1, the text goes on at 4
    // and the count is 3; without a number it is 2. The cursor is lent to number() and put back.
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
        // Octave 4 c is 60. Accidentals may cross the octave: c- there is 59, the b below.
        int midi = 12 * (octave_ + 1) + semitone;
        double seconds = wholeToSeconds(length(at));
        if (tiePending_) {
            tiePending_ = false;
            NoteEvent& last = channel_.notes.back();
            if (last.segments.back().midi != midi) {
                // A tied note of another pitch becomes a new segment of the same event, placed at
                // the length so far, so it must be added before the length grows. At tempo 120
                // "c4&d4" is one event of 1 s that changes pitch at 0.5 s.
                last.segments.push_back(Segment{last.length, midiToHz(midi), midi});
            }
            last.length += seconds;
        } else {
            NoteEvent ev;
            ev.start = time_;
            ev.length = seconds;
            // The gate is kept as a fraction, q6 giving 0.75, while the clock moves on by the full
            // length.
            ev.gate = gate_ / 8.0;
            ev.segments.push_back(Segment{0.0, midiToHz(midi), midi});
            // The voice is copied here, so later commands affect later notes, and a note tied on
            // keeps the settings of the first.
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
            // Looks ahead with k and leaves the cursor alone when no '&' follows. Otherwise it
            // goes round for a chain: at tempo 120 "c4&8&16" lasts 0.5 + 0.25 + 0.125 = 0.875 s.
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
                // The third number is a level in percent, the others are milliseconds:
                // "@E10,100,60,200" is stored as 0.01, 0.1, 0.6 and 0.2.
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
                // Kept on the channel and not in the voice: one echo serves all its notes, and the
                // last @D wins.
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
        // A tie cannot reach across a rest or a loop mark. Commands such as o or v may stand
        // between '&' and its note.
        if (tiePending_ && (c == 'r' || c == '[' || c == ']' || c == ':')) {
            fail(tieAt_, "'&' must be followed by a note or a length");
        }
        // Indexed by letter from a, but counted from c, where the octave begins: a is 9, so in
        // octave 4 it is 60 + 9 = 69.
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
                // Tested first because length() accepts a missing number and would quietly keep
                // the old default.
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
                // A copy, so the entry in loops_ keeps its full count and an inner loop starts
                // afresh on each outer pass: "[[c]2d]3" plays c six times.
                Loop loop = loops_.at(at);
                stack_.push_back(loop);
                return;
            }
            case ':': {
                if (stack_.empty()) fail(at, "':' outside a loop");
                // On the last pass the rest of the body is skipped: "[c:d]2" plays c d c.
                if (stack_.back().remaining == 1) {
                    i_ = stack_.back().after;
                    stack_.pop_back();
                }
                return;
            }
            case ']': {
                Loop& loop = stack_.back();
                // The count includes the pass just finished, so a loop of 1 plays once.
                if (--loop.remaining > 0) {
                    i_ = loop.bodyStart;
                } else {
                    i_ = loop.after;
                    stack_.pop_back();
                }
                return;
            }
            default:
                // Bytes that cannot be printed are kept out of the message.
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
    // With these defaults a bare c lasts half a second at about 261.6 Hz.
    double tempo_ = 120.0;
    double defaultLength_ = 0.25;
    int octave_ = 4;
    int gate_ = 8;
    bool tiePending_ = false;
    std::size_t tieAt_ = 0;
};

}  // namespace

MmlError::MmlError(int line, int column, const std::string& message, const std::string& source)
    : std::runtime_error(positionText(line, column, message, source)),
      line(line),
      column(column),
      message(message) {}

namespace mml {

// Gathers all the lines first and parses the channels afterwards, so a malformed line is reported
// before an error inside a channel. The first error throws, and no partial score is returned.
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
        // Cut before the trimming below, which then also removes the blanks in front of the
        // comment.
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
            // LOOP must stand alone; with anything after it the line is refused as unknown. TITLE
            // is accepted and its text ignored.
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
            // "AB cde" gives the same body to both channels. A name without a body still creates
            // its channel, with no notes in it.
            sources[line[n]].append(body, lineNo, static_cast<int>(names) + 1);
        }
        if (end == text.size()) break;
    }
    for (auto& [name, src] : sources) {
        // The map is sorted, so channels come out in letter order whatever their order in the
        // text, with index 0 for A.
        score.channels.push_back(ChannelParser(src, name - 'A').parse());
    }
    return score;
}

}  // namespace mml
}  // namespace cf
