/*
 * Records a run's input as text and plays it back, checking that the game reaches the same state.
 * While recording, an input wrapper passes what it polls to the recorder, which copies the
 * starting state when constructed and adds state checks at intervals. The writer and the parser
 * share one fixed order of lines, so a change to either needs the other and usually a new format
 * number. For playback the starting state is restored before the scene opens; then each poll
 * supplies one recorded frame, and the state is compared after it.
 */
#include "app/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>

#include "bullets/bullet_move.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/float_text.h"
#include "platform/base/random.h"
#include "platform/base/store.h"
#include "platform/base/utf8.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "stage/player.h"
#include "stage/timer.h"

#ifndef CURVEFIRE_VERSION
#define CURVEFIRE_VERSION "unknown"
#endif

namespace cf {

namespace fs = std::filesystem;

namespace {

// Two words, so the format number that follows is word 2 of the header line; parse relies on that.
constexpr const char* kMagic = "curvefire replay";
// Input flags above the pointer's four: the pause asked for at that frame.
constexpr int kPauseKey = 16;
// With the four pointer bits (15) and the other pause (16) this fills the range to 63. readFrame
// refuses both pauses in one frame.
constexpr int kPauseBackground = 32;
// Beside the key presses of a frame (ControlAction bits), Shift held.
constexpr int kControlPrecise = 32;

// Spreads each input bit over the whole value, so that sums of mixed positions rarely agree by
// chance. Each step can be undone, so different inputs give different results. Zero stays zero: a
// bullet at exactly (0, 0) shows in the count but not in the hash.
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// The exact bit pattern, so that even 0.0 and -0.0 count as different positions.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Always 16 digits: 255 becomes 00000000000000ff. The buffer has room for the longest 64-bit
// value.
std::string hex(uint64_t v) {
    char buffer[17];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
    std::string digits(buffer, end);
    return std::string(16 - digits.size(), '0') + digits;
}

// Reads one line's words, with the file and line number for every complaint.
class Lines {
public:
    Lines(const std::string& text, std::string origin) : in_(text), origin_(std::move(origin)) {}

    // Keeps both the raw line and its words: the words serve fixed fields, the raw line serves
    // values that contain spaces. Line numbers start at 1.
    bool next() {
        if (!std::getline(in_, line_)) return false;
        ++number_;
        words_.clear();
        std::istringstream words(line_);
        for (std::string w; words >> w;) words_.push_back(w);
        return true;
    }
    // The next line, which must exist.
    void need(const char* what) {
        if (!next()) fail("ends early (truncated?): expected " + std::string(what));
    }
    const std::vector<std::string>& words() const { return words_; }
    const std::string& line() const { return line_; }
    [[noreturn]] void fail(const std::string& why) const {
        throw ReplayError(origin_ + ":" + std::to_string(number_) + ": " + why);
    }
    // The count includes the key itself, so "clock" with 6 means the key and five values.
    void expectWord(const char* key, size_t count) {
        if (words_.empty() || words_[0] != key || words_.size() != count) {
            fail("expected \"" + std::string(key) + "\" with " + std::to_string(count - 1) +
                 " value(s)");
        }
    }
    // The whole word must be a number that fits the type. "12x", a value out of range, or a minus
    // sign for an unsigned type ends in fail() with the line number.
    template <class N>
    N number(size_t i, int base = 10) const {
        if (i >= words_.size()) fail("a value is missing");
        const std::string& w = words_[i];
        N value{};
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<N>) {
            r = floatFromChars(w.data(), w.data() + w.size(), value);
        } else {
            r = std::from_chars(w.data(), w.data() + w.size(), value, base);
        }
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || w.empty()) {
            fail(quote(w) + " is not a valid number");
        }
        return value;
    }

private:
    std::istringstream in_;
    std::string origin_;
    std::string line_;
    std::vector<std::string> words_;
    int number_ = 0;
};

// Stage prefabs are files named NN_name.json: a stage exists when its file does.
bool stagePrefab(const fs::path& assetDir, int stage) {
    // Two digits name a stage, so stage 7 is looked for as "07_" and numbers outside 0 to 99
    // cannot exist. A folder that cannot be read gives false instead of an exception.
    if (stage < 0 || stage > 99) return false;
    const std::string prefix = (stage < 10 ? "0" : "") + std::to_string(stage) + "_";
    std::error_code ec;
    for (auto it = fs::directory_iterator(assetDir / "prefabs" / "stages", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && it->path().extension() == ".json") return true;
    }
    return false;
}

// Seven words in the order readCheck takes them, with "-" standing for no countdown.
std::string checkLine(const StateCheck& c) {
    return std::to_string(c.frame) + ' ' + exactText(c.ship.x) + ' ' + exactText(c.ship.y) + ' ' +
           std::to_string(c.bullets) + ' ' + hex(c.bulletHash) + ' ' + std::to_string(c.gameState) +
           ' ' + (c.countdown ? exactText(*c.countdown) : "-");
}

// The session's clock, as the replay starts it.
EngineClock readClock(Lines& in) {
    in.need("clock");
    in.expectWord("clock", 6);
    const EngineClock clock = {in.number<uint64_t>(1), in.number<uint64_t>(2), in.number<double>(3),
                               in.number<double>(4), in.number<double>(5)};
    // The fixed steps catch up with the clock's time in the first frame: a clock that is not a
    // session's would run that loop for hours.
    for (const double t : {clock.time, clock.unscaledTime, clock.realtime}) {
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well.
        if (!(t >= 0 && t <= Replay::kMaxClockSeconds)) {
            in.fail("clock times run from 0 to " + exactText(Replay::kMaxClockSeconds) +
                    " seconds");
        }
    }
    // The time that the fixed steps add up to may differ from the clock's by two steps at most:
    // 100 steps fit a time from 98 to 102 step lengths.
    const double stepTime = static_cast<double>(clock.fixedSteps) * Time::kFixedStep;
    if (clock.frame > Replay::kMaxClockFrames ||
        std::abs(stepTime - clock.time) > 2 * Time::kFixedStep) {
        in.fail("the clock's frame count or fixed steps do not fit its time");
    }
    return clock;
}

// The "global" and "store" lines into r, up to the "frames" line; returns its count.
size_t readGlobalsAndStore(Lines& in, Replay& r) {
    // How many of these lines there are is not stored; the "frames" line ends them, which is why
    // an early end of the text names it as the expected line.
    for (;;) {
        in.need("frames");
        const auto& w = in.words();
        if (!w.empty() && w[0] == "global" && w.size() >= 3) {
            // Finds the second space, so the value is the rest of the line and JSON text with
            // spaces stays whole.
            const size_t at = in.line().find(' ', in.line().find(' ') + 1);
            r.globals.emplace_back(w[1], in.line().substr(at + 1));
        } else if (!w.empty() && w[0] == "store" && w.size() >= 3) {
            // The value is the last word; a key may hold spaces.
            const std::string& l = in.line();
            // From after the first space to the last one: "store best time 42" gives the key "best
            // time" and the value 42.
            const size_t from = l.find(' ') + 1;
            const size_t to = l.rfind(' ');
            std::string key = l.substr(from, to - from);
            // The store refuses such keys, so a replay must not bring one in.
            if (!isValidUtf8(key)) in.fail("a stored key is not UTF-8");
            r.store.emplace_back(std::move(key), in.number<int>(w.size() - 1));
        } else {
            in.expectWord("frames", 2);
            const size_t frameCount = in.number<size_t>(1);
            // Refused here, before the caller reserves memory or reads any frame.
            if (frameCount > Replay::kMaxFrames) {
                in.fail("more than " + std::to_string(Replay::kMaxFrames) + " frames");
            }
            return frameCount;
        }
    }
}

// Frame i + 1 of the input.
ReplayFrame readFrame(Lines& in, size_t i) {
    in.need("a frame of input");
    const size_t values = in.words().size();
    if (values != 5 && values != 9) {
        in.fail("a frame of input has five values, or nine with keys");
    }
    // The stored number must match the position, so a lost, repeated or swapped line is noticed at
    // once.
    if (in.number<size_t>(0) != i + 1) in.fail("expected frame " + std::to_string(i + 1));
    ReplayFrame f;
    f.dt = in.number<double>(1);
    // The negated form refuses NaN too, as do the steering and scroll tests below.
    if (!(f.dt >= 0 && f.dt <= 1)) in.fail("a time step must lie in 0 to 1");
    const int flags = in.number<int>(2);
    if (flags < 0 || flags > 63 || (flags & kPauseKey && flags & kPauseBackground)) {
        in.fail("input flags run from 0 to 63, with one pause at most");
    }
    if (flags & kPauseKey) f.pause = PauseReason::Key;
    if (flags & kPauseBackground) f.pause = PauseReason::Background;
    // The low four bits are the pointer's: flags of 9 mean a held touch, 1 + 8.
    f.pointer.held = flags & 1;
    f.pointer.wentDown = flags & 2;
    f.pointer.released = flags & 4;
    f.pointer.isTouch = flags & 8;
    f.pointer.position = {in.number<float>(3), in.number<float>(4)};
    // The four extra values are optional; without them the controls keep their defaults.
    if (values == 9) {
        f.controls.steer = {in.number<float>(5), in.number<float>(6)};
        if (!(std::abs(f.controls.steer.x) <= 1 && std::abs(f.controls.steer.y) <= 1)) {
            in.fail("a steering direction lies in -1 to 1");
        }
        const int keys = in.number<int>(7);
        // Five key bits and the precise bit: 33 is the lowest key with Shift held, 32 + 1.
        if (keys < 0 || keys > (kControlPrecise | 31)) in.fail("key flags run from 0 to 63");
        f.controls.precise = keys & kControlPrecise;
        f.controls.pressed = static_cast<uint8_t>(keys & 31);
        f.controls.scroll = in.number<float>(8);
        if (!(std::abs(f.controls.scroll) <= 100)) in.fail("a scroll lies in -100 to 100");
    }
    return f;
}

// A check after frame `after`, within the frameCount recorded.
StateCheck readCheck(Lines& in, uint64_t after, size_t frameCount) {
    in.need("a check");
    if (in.words().size() != 7) in.fail("a check has seven values");
    StateCheck c;
    c.frame = in.number<uint64_t>(0);
    // Frames must rise strictly because compareCheck only looks at the next check in line; one out
    // of order would never be reached and would block those after it.
    if (c.frame == 0 || c.frame > frameCount || c.frame <= after) {
        in.fail("check frames must rise within the recorded frames");
    }
    c.ship = {in.number<float>(1), in.number<float>(2)};
    c.bullets = in.number<uint32_t>(3);
    // The hash is written by hex(), so it is read in base 16.
    c.bulletHash = in.number<uint64_t>(4, 16);
    c.gameState = in.number<int>(5);
    if (in.words()[6] != "-") c.countdown = in.number<float>(6);
    return c;
}

}  // namespace

// This object is the recorded state and r the present one; the messages depend on that order. An
// empty result means equal. Floats are compared without tolerance, since a replay is meant to give
// the very same values.
std::string StateCheck::differences(const StateCheck& r) const {
    std::string out;
    auto add = [&](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
    auto pair = [](Vec2 v) { return "(" + exactText(v.x) + ", " + exactText(v.y) + ")"; };
    auto count = [](const std::optional<float>& c) {
        return c ? exactText(*c) : std::string("none");
    };
    if (ship != r.ship) add("ship position " + pair(ship) + " recorded, " + pair(r.ship) + " now");
    // The hash is only compared when the counts agree, because a different count already implies
    // different positions.
    if (bullets != r.bullets) {
        add("bullet count " + std::to_string(bullets) + " recorded, " + std::to_string(r.bullets) +
            " now");
    } else if (bulletHash != r.bulletHash) {
        add("bullet positions differ");
    }
    if (gameState != r.gameState) {
        add("gameState " + std::to_string(gameState) + " recorded, " + std::to_string(r.gameState) +
            " now");
    }
    // Compares the optionals, so a timer that exists on one side only is a difference too.
    if (countdown != r.countdown) {
        add("countdown " + count(countdown) + " recorded, " + count(r.countdown) + " now");
    }
    return out;
}

StateCheck checkState(Engine& engine, uint64_t frame) {
    StateCheck c;
    c.frame = frame;
    // The published position serves as a fallback; the object tagged Player, if found, overrides
    // it.
    c.ship = {Player::staPosition.x, Player::staPosition.y};
    if (GameObject* ship = engine.findWithTag("Player")) {
        Vec3 p = ship->transform.position();
        c.ship = {p.x, p.y};
    }
    engine.forEach<BulletMove>([&](BulletMove& b) {
        // Bullets that are not active in the scene are left out of both the count and the hash.
        if (!b.gameObject().activeInHierarchy()) return;
        const Vec3 p = b.transform().position();
        ++c.bullets;
        // A sum of mixed positions: the same set in any store order gives the same value.
        c.bulletHash += mix((uint64_t{bits(p.x)} << 32) | bits(p.y));
    });
    c.gameState = static_cast<int>(Timer::gameState);
    engine.forEach<Timer>([&](Timer& t) {
        // Only the first active timer counts, in the order forEach visits them.
        if (!c.countdown && t.gameObject().activeInHierarchy()) c.countdown = t.GetTime();
    });
    return c;
}

// Meant to be called after every frame with nextCheck starting at 0. It returns at once unless
// this frame is the next one to check, and moves nextCheck on whether or not the state matches.
std::string compareCheck(const Replay& replay, size_t& nextCheck, uint64_t frame, Engine& engine) {
    if (nextCheck >= replay.checks.size() || replay.checks[nextCheck].frame != frame) return {};
    const std::string differs = replay.checks[nextCheck++].differences(checkState(engine, frame));
    if (differs.empty()) return {};
    std::string message =
        "frame " + std::to_string(frame) + " differs from the recording: " + differs;
    // Hashing reads every scene and prefab file, so it is done only once a difference has been
    // found, to tell whether another version or other data may explain it.
    const std::string data = stageDataHash(engine.assetDir());
    if (replay.gameVersion != gameVersion() || replay.dataHash != data) {
        message += " (recorded by version " + replay.gameVersion + " with stage data " +
                   replay.dataHash + "; this is version " + gameVersion() + " with stage data " +
                   data + ")";
    }
    return message;
}

std::string gameVersion() { return CURVEFIRE_VERSION; }

// One hash over the names and contents of the JSON files in both folders. A folder that cannot be
// read adds nothing.
std::string stageDataHash(const fs::path& assetDir) {
    std::vector<fs::path> files;
    for (const char* folder : {"scenes", "prefabs"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(assetDir / folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".json") {
                files.push_back(it->path());
            }
        }
    }
    // Directory order is unspecified, and the hash depends on order, so the files are sorted
    // first.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    auto feed = [&](std::string_view bytes) {
        for (unsigned char ch : bytes) h = (h ^ ch) * 1099511628211ULL;
    };
    for (const fs::path& f : files) {
        // The relative path with forward slashes: renaming a file changes the hash, moving the
        // whole asset folder does not.
        feed(fs::relative(f, assetDir).generic_string());
        std::ifstream in(f, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        feed(content.str());
    }
    return hex(h);
}

// The order of lines here is the order in which parse asks for them. Counts go before the frames
// and checks so that the reader knows how many to expect.
std::string Replay::toText() const {
    std::string out;
    auto line = [&](const std::string& l) { out.append(l).push_back('\n'); };
    line(std::string(kMagic) + ' ' + std::to_string(kFormat));
    line("game " + gameVersion);
    line("data " + dataHash);
    line("seed " + std::to_string(seed));
    line("scene " + scene);
    line("clock " + std::to_string(clock.frame) + ' ' + std::to_string(clock.fixedSteps) + ' ' +
         exactText(clock.time) + ' ' + exactText(clock.unscaledTime) + ' ' +
         exactText(clock.realtime));
    line(std::string("touch ") + (touch ? "1" : "0"));
    for (const auto& [name, value] : globals) line("global " + name + ' ' + value);
    for (const auto& [key, value] : store) line("store " + key + ' ' + std::to_string(value));
    line("frames " + std::to_string(frames.size()));
    line("input");
    for (size_t i = 0; i < frames.size(); ++i) {
        const PointerState& p = frames[i].pointer;
        const std::optional<PauseReason>& pause = frames[i].pause;
        const int flags = (p.held ? 1 : 0) | (p.wentDown ? 2 : 0) | (p.released ? 4 : 0) |
                          (p.isTouch ? 8 : 0) | (pause == PauseReason::Key ? kPauseKey : 0) |
                          (pause == PauseReason::Background ? kPauseBackground : 0);
        std::string record = std::to_string(i + 1) + ' ' + exactText(frames[i].dt) + ' ' +
                             std::to_string(flags) + ' ' + exactText(p.position.x) + ' ' +
                             exactText(p.position.y);
        // Keys and controllers only where they did something, so a pointer-only run reads as
        // it always has.
        if (const ControlState& c = frames[i].controls; !c.idle()) {
            record += ' ' + exactText(c.steer.x) + ' ' + exactText(c.steer.y) + ' ' +
                      std::to_string(c.pressed | (c.precise ? kControlPrecise : 0)) + ' ' +
                      exactText(c.scroll);
        }
        line(record);
    }
    line("checks " + std::to_string(checks.size()));
    for (const StateCheck& c : checks) line(checkLine(c));
    line("end");
    return out;
}

Replay Replay::parse(const std::string& text, const std::string& origin) {
    Replay r;
    Lines in(text, origin);
    in.need("the header");
    const std::string magic = kMagic;
    // A search from the end limited to position 0 is a test for how the line starts.
    if (in.line().rfind(magic + ' ', 0) != 0) in.fail("not a replay file");
    const int format = in.number<int>(2);
    // Tested before the closing line, so a file in another format is reported as that and not as
    // cut short.
    if (format != kFormat) {
        in.fail("replay format " + std::to_string(format) + "; this build reads format " +
                std::to_string(kFormat));
    }
    // The last line is written last: without it the file was cut short.
    if (text.size() < 5 || text.compare(text.size() - 5, 5, "\nend\n") != 0) {
        throw ReplayError(origin + ": ends early (truncated?): the closing \"end\" is missing");
    }
    // Reads a line of the given key and returns all after the first space, so scene names and
    // versions may contain spaces. A key alone gives an empty string.
    auto rest = [&](const char* key) {
        in.need(key);
        if (in.words().empty() || in.words()[0] != key) {
            in.fail("expected \"" + std::string(key) + "\"");
        }
        const size_t at = in.line().find(' ');
        return at == std::string::npos ? std::string() : in.line().substr(at + 1);
    };
    r.gameVersion = rest("game");
    r.dataHash = rest("data");
    in.need("seed");
    in.expectWord("seed", 2);
    r.seed = in.number<uint64_t>(1);
    r.scene = rest("scene");
    if (r.scene.empty()) in.fail("no scene");
    r.clock = readClock(in);
    in.need("touch");
    in.expectWord("touch", 2);
    r.touch = in.number<int>(1) != 0;
    const size_t frameCount = readGlobalsAndStore(in, r);
    in.need("input");
    in.expectWord("input", 1);
    // The count is only a claim until the lines are there: a frame takes at least ten bytes.
    r.frames.reserve(std::min(frameCount, text.size() / 10));
    for (size_t i = 0; i < frameCount; ++i) {
        r.frames.push_back(readFrame(in, i));
    }
    in.need("checks");
    in.expectWord("checks", 2);
    const size_t checkCount = in.number<size_t>(1);
    for (size_t i = 0; i < checkCount; ++i) {
        // The first check may fall on any frame from 1, later ones only after the one before.
        const uint64_t after = i > 0 ? r.checks.back().frame : 0;
        r.checks.push_back(readCheck(in, after, frameCount));
    }
    in.need("end");
    in.expectWord("end", 1);
    return r;
}

// The size limit applies to the read itself, before parsing. Running out of memory while parsing
// becomes a ReplayError, so callers have one kind of failure to handle.
Replay Replay::readFile(const fs::path& file) {
    FileRead read = readBoundedFile(file, kMaxFileBytes);
    if (!read.ok) throw ReplayError(file.string() + ": " + read.reason);
    try {
        return parse(read.data, file.string());
    } catch (const std::bad_alloc&) {
        throw ReplayError(file.string() + ": too large to load (out of memory)");
    }
}

void Replay::writeFile(const fs::path& file) const {
    // A failure to create the folder is not read here; the write then fails and carries the
    // reason.
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (!writeFileAtomically(file, toText(), error)) {
        throw ReplayError(file.string() + ": cannot be written (" + error + ")");
    }
}

// Passes the inner source's pause through unchanged and notes it only when there is one.
std::optional<PauseReason> RecordingInput::pollPause(uint64_t frame) {
    std::optional<PauseReason> r = inner_ ? inner_->pollPause(frame) : std::nullopt;
    if (recorder_ && r) recorder_->recordPause(*r);
    return r;
}

ControlState RecordingInput::pollControls(uint64_t frame) {
    ControlState c = inner_ ? inner_->pollControls(frame) : ControlState{};
    if (recorder_) recorder_->recordControls(c);
    return c;
}

PointerState RecordingInput::poll(uint64_t frame, const PointerState& previous) {
    PointerState s;
    if (inner_) {
        s = inner_->poll(frame, previous);
    } else {
        // Without an inner source the pointer stays as it was, but the press and release marks are
        // cleared, as each belongs to a single frame.
        s = previous;
        s.wentDown = s.released = false;
    }
    if (recorder_) recorder_->record(s);
    return s;
}

// Copies the state the run starts from, so it must be made before the first frame changes
// anything. What it gathers is what prepareReplay puts back.
ReplayRecorder::ReplayRecorder(Engine& engine, uint64_t seed, const std::string& scene)
    : engine_(engine) {
    replay_.gameVersion = gameVersion();
    replay_.dataHash = stageDataHash(engine.assetDir());
    replay_.seed = seed;
    replay_.scene = scene;
    replay_.clock = engine.clock();
    replay_.touch = engine.inputSource() && engine.inputSource()->touchSupported();
    for (const auto& g : GlobalRegistry::instance().all()) {
        // Values are kept as JSON text, which prepareReplay parses again.
        replay_.globals.emplace_back(g.name, g.get().dump());
    }
    if (engine.store()) {
        for (const auto& [key, value] : engine.store()->all())
            replay_.store.emplace_back(key, value);
    }
    replay_.frames.reserve(2048);
}

void ReplayRecorder::record(const PointerState& pointer) {
    // At the limit the recording keeps what it has, warns once and ignores further frames; the
    // game itself plays on.
    if (replay_.frames.size() == Replay::kMaxFrames) {
        if (!full_)
            Log::warning("replay: the recording stops at its limit of " +
                         std::to_string(Replay::kMaxFrames) + " frames");
        full_ = true;
        return;
    }
    // Each poll adds one frame, at first with no pause and no controls.
    replay_.frames.push_back({pendingDt_, pointer, {}, {}});
}

// Takes a check after every kCheckEvery recorded frames. Once full, the count stands still, and
// without the early return the same check could be added again and again.
void ReplayRecorder::afterFrame() {
    if (full_) return;
    const uint64_t n = replay_.frames.size();
    if (n > 0 && n % Replay::kCheckEvery == 0) replay_.checks.push_back(checkState(engine_, n));
}

// Hands the pause out once and clears it, so asking twice in a frame does not pause twice.
std::optional<PauseReason> ReplayInput::pollPause(uint64_t) {
    return std::exchange(pause_, std::nullopt);
}

ControlState ReplayInput::pollControls(uint64_t) { return std::exchange(controls_, {}); }

// Must be polled before the pause and controls of the same frame, because it loads both from the
// recorded frame; whatever was not fetched from the last frame is dropped.
PointerState ReplayInput::poll(uint64_t, const PointerState& previous) {
    pause_.reset();
    controls_ = {};
    if (next_ < replay_.frames.size()) {
        pause_ = replay_.frames[next_].pause;
        controls_ = replay_.frames[next_].controls;
        return replay_.frames[next_++].pointer;
    }
    // Past the end of the recording a held pointer is released once, then stays idle: the first
    // call gives released, the next neither held nor released.
    PointerState s = previous;
    s.wentDown = false;
    s.released = s.held;
    s.held = false;
    return s;
}

// Throws before the run starts if the replay names a scene, variable or stage that is not there.
// The variables are set before the stage test, which reads enemyNumber from them.
void prepareReplay(Engine& engine, const Replay& replay) {
    const fs::path scene = engine.assetDir() / "scenes" / (replay.scene + ".json");
    // A name with a path separator is refused, so the scene is looked for directly in the scenes
    // folder.
    if (replay.scene.find_first_of("/\\") != std::string::npos || !fs::exists(scene)) {
        throw ReplayError("the replay's scene \"" + replay.scene +
                          "\" does not exist in this build");
    }
    Random::seedAll(replay.seed);
    for (const auto& [name, value] : replay.globals) {
        const GlobalRegistry::Global* g = GlobalRegistry::instance().find(name);
        if (!g) throw ReplayError("this build has no variable " + quote(name) + " the replay sets");
        Json j = Json::parse(value, nullptr, false);
        if (j.is_discarded()) throw ReplayError("the value of " + quote(name) + " is damaged");
        try {
            g->set(j);
        } catch (const FieldError& e) {
            throw ReplayError("the value of " + quote(name) + ": " + e.what());
        }
    }
    if (replay.scene == "SampleScene" || replay.scene == "ViewModeStage") {
        const GlobalRegistry::Global* g = GlobalRegistry::instance().find("enemyNumber");
        // A missing variable gives -1, which stagePrefab turns down like any unknown stage.
        const Json n = g ? g->get() : Json(-1);
        if (!n.is_number_integer() || !stagePrefab(engine.assetDir(), n.get<int>())) {
            throw ReplayError("the replay's stage " + n.dump() + " does not exist in this build");
        }
    }
    if (Store* store = engine.store()) {
        // Emptied first so that keys absent from the recording are absent here too. This wipes the
        // engine's store, so a replay needs a session whose store is not the player's own.
        store->deleteAll();
        for (const auto& [key, value] : replay.store) store->setInt(key, value);
    }
    engine.restoreClock(replay.clock);
}

fs::path replayFolder(const fs::path& dataDir) { return dataDir / "replays"; }

void keepNewestReplays(const fs::path& folder, size_t count) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() == ".replay") files.push_back(it->path());
    }
    // Also covers a folder that is missing or empty.
    if (files.size() <= count) return;
    // Names begin with the time they were made, so name order is age order.
    std::sort(files.begin(), files.end());
    // Deletes from the oldest end: with 12 files and a count of 10, the first two go. Adding count
    // to i avoids subtracting unsigned numbers, and a file that cannot be removed is passed over.
    for (size_t i = 0; i + count < files.size(); ++i) fs::remove(files[i], ec);
}

}  // namespace cf
