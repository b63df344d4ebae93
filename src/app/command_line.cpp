/*
 * Turns a list of argument strings into a RunOptions, or throws UsageError with the reason at the
 * first fault it meets. A table of flags holds for each one its name, its value's name, its help
 * and a setter; the parser walks the arguments, looks each flag up there and lets the setter check
 * and store its own value. The rules that span several flags wait until the whole list is read, so
 * the order in which flags are given does not matter to them. The same table is laid out as the
 * usage text. Nothing is kept between calls: the options under construction are passed by
 * reference from step to step.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "stage/progress.h"
#include "platform/base/float_text.h"
#include "platform/base/utf8.h"

namespace cf {

namespace {

// Reads the whole of `text` as one number or throws, naming the flag. It knows nothing of ranges
// beyond the type's own; the setters test those on the returned value.
template <class N>
N parseNumber(const std::string& flag, const std::string& text) {
    N value{};
    const char* end = text.data() + text.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<N>) {
        r = floatFromChars(text.data(), end, value);
    } else {
        // Takes neither leading blanks nor a plus sign, and no minus when N is unsigned, so "-1"
        // is refused for --seed or --frames. A number too large for N comes back as an error code
        // rather than wrapped.
        r = std::from_chars(text.data(), end, value);
    }
    const auto [ptr, ec] = r;
    // The end check refuses trailing characters: "12x" parses as 12 but stops at the x, short of
    // the end.
    if (ec != std::errc() || ptr != end || text.empty()) {
        throw UsageError(flag + ": " + quote(text) + " is not a valid number");
    }
    return value;
}

// A file the run reads: a folder in its place is refused now, not found empty later.
std::filesystem::path inputFile(const std::string& flag, const std::string& text) {
    std::error_code ec;
    // With the error code this form does not throw. A path that does not exist is simply no folder
    // and passes through, so a missing file is left for whoever opens it.
    if (std::filesystem::is_directory(text, ec)) {
        throw UsageError(flag + ": " + quote(text) + " is a folder, not a file");
    }
    return text;
}

void setScene(RunOptions& o, const std::string& name) {
    // Both kinds of slash are refused on each platform, and ".." anywhere in the name, so "a..b"
    // fails too. A path has to be given through --scene-file.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        throw UsageError("--scene: " + quote(name) + " is not a scene name");
    }
    o.scene = name;
}

void setStage(RunOptions& o, const std::string& text) {
    const int stage = parseNumber<int>("--stage", text);
    if (stage < 0 || stage >= progress::kStages) {
        throw UsageError("--stage: " + std::to_string(stage) + " is not a stage (0 to " +
                         std::to_string(progress::kStages - 1) + ")");
    }
    o.stage = stage;
}

void setSeconds(RunOptions& o, const std::string& text) {
    const double s = parseNumber<double>("--seconds", text);
    // Written as a negated comparison so that NaN, for which each comparison is false, is refused
    // too. Zero is allowed and gives a run of 0 frames.
    if (!(s >= 0) || !std::isfinite(s)) throw UsageError("--seconds must be 0 or more");
    o.seconds = s;
}

// Ten thousand frames a second: a shorter frame time only divides the fixed step (0.02 s)
// into more frames that do nothing, and far shorter ones make even one second's frame count
// overflow.
constexpr double kMinDt = 1e-4;
// Beyond this the frame count would not fit its counter once rounded; no run is this long.
constexpr double kMaxFrames = 1e15;

void setDt(RunOptions& o, const std::string& text) {
    const double dt = parseNumber<double>("--dt", text);
    // NaN fails the first test. The lower bound also keeps frameCount's default of one second
    // small: 1 / 0.0001 is 10,000 frames.
    if (!(dt >= kMinDt) || dt > 1 || !std::isfinite(dt)) {
        throw UsageError("--dt must be from 0.0001 to 1");
    }
    o.dt = dt;
}

// A frame count that a run can reach: 10^15 at most.
uint64_t frameNumber(const char* flag, const std::string& text) {
    const auto n = parseNumber<uint64_t>(flag, text);
    // Whole numbers up to 2^53, about 9 * 10^15, are exact as doubles, so the limit is sharp:
    // 10^15 passes and 10^15 + 1 does not.
    if (static_cast<double>(n) > kMaxFrames) {
        throw UsageError(std::string(flag) + ": more than 10^15 frames is too long a run");
    }
    return n;
}

// Splits at the first '=', so "a=b=3" has the key "a" and fails on the value "b=3", which is not
// an integer. Pairs are appended in the order given, and a repeated key is kept as a second entry.
void addSet(RunOptions& o, const std::string& kv) {
    const size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw UsageError("--set: " + quote(kv) + " is not KEY=VALUE");
    }
    const std::string key = kv.substr(0, eq);
    // Checked before the key becomes part of the flag name that parseNumber puts in its error
    // text.
    if (!isValidUtf8(key)) throw UsageError("--set: the key is not UTF-8");
    o.sets.emplace_back(key, parseNumber<int>("--set " + key, kv.substr(eq + 1)));
}

void setBotSpeed(RunOptions& o, const std::string& text) {
    const float speed = parseNumber<float>("--bot-speed", text);
    // The negated test refuses NaN along with zero and negative speeds; infinity falls to the
    // upper bound.
    if (!(speed > 0) || speed > 100) throw UsageError("--bot-speed must be above 0, at most 100");
    o.botSpeed = speed;
}

void setBotReaction(RunOptions& o, const std::string& text) {
    const int frames = parseNumber<int>("--bot-reaction", text);
    // Zero means acting on the current frame's sight. The autopilot remembers one sight more than
    // this number, so the upper limit of 600 means 601 stored lists of threats.
    if (frames < 0 || frames > 600) throw UsageError("--bot-reaction must be 0 to 600 frames");
    o.botReaction = frames;
}

// Shared by --replay and --verify-replay, which fill the same field: a second replay is refused
// whichever of the two flags brings it. Verifying switches the window off here, while plain
// playback leaves that to --headless.
void setReplay(RunOptions& o, const std::string& file, bool verify) {
    if (o.replay) throw UsageError("give one replay");
    o.replay = file;
    o.verify = verify;
    if (verify) o.headless = true;
}

void setRenderer(RunOptions& o, const std::string& name) {
    if (name != "auto" && name != "accelerated" && name != "software") {
        throw UsageError("--renderer: " + quote(name) + " is none of auto, accelerated, software");
    }
    o.renderer = name;
}

// One row a flag: the parse and the usage text both read it, in this order.
struct Flag {
    std::string_view name;
    // Being empty is what makes the parser take no following argument, so a row that needs a value
    // must name it here.
    std::string_view value;  // what follows the flag, as the usage names it; empty for a switch
    std::string_view help;
    // A plain function pointer, so a lambda in the table cannot capture; what it needs comes
    // through its two parameters. A switch is handed an empty string.
    void (*set)(RunOptions& o, const std::string& value);
};

const Flag kFlags[] = {
    {"--version", "", "the game's version",
     [](RunOptions& o, const std::string&) { o.version = true; }},
    {"--headless", "",
     "no window: a fixed frame time, for tests and tools (implied by --frames, --seconds, "
     "--input, --trace, --screenshot, --draw-every-frame)",
     [](RunOptions& o, const std::string&) { o.headless = true; }},
    {"--scene", "NAME", "scene to open (default StartMenu)", setScene},
    {"--scene-file", "PATH", "scene file to open in its place",
     [](RunOptions& o, const std::string& v) { o.sceneFile = inputFile("--scene-file", v); }},
    {"--stage", "N", "stage index before the scene opens", setStage},
    {"--hard", "", "hard mode before the scene opens",
     [](RunOptions& o, const std::string&) { o.hard = true; }},
    {"--view", "", "view mode before the scene opens",
     [](RunOptions& o, const std::string&) { o.view = true; }},
    {"--frames", "N", "how many frames to run (headless)",
     [](RunOptions& o, const std::string& v) { o.frames = frameNumber("--frames", v); }},
    {"--seconds", "S", "how long to run, in place of --frames (headless)", setSeconds},
    {"--dt", "S", "the frame time (headless; default 1/60)", setDt},
    {"--seed", "N", "random seed",
     [](RunOptions& o, const std::string& v) { o.seed = parseNumber<uint64_t>("--seed", v); }},
    {"--data-dir", "DIR", "store and log folder",
     [](RunOptions& o, const std::string& v) {
         // An empty name would quietly mean the player's own data folder.
         if (v.empty()) throw UsageError("--data-dir: the folder name is empty");
         o.dataDir = v;
     }},
    {"--set", "KEY=VALUE", "write a stored integer before the scene opens (repeatable)", addSet},
    {"--input", "FILE", "scripted pointer events, JSON lines (headless)",
     [](RunOptions& o, const std::string& v) { o.input = inputFile("--input", v); }},
    {"--dump", "FILE",
     "state at the end as JSON (headless: after the last frame; window: when it is closed)",
     [](RunOptions& o, const std::string& v) { o.dump = v; }},
    {"--trace", "FILE", "CSV of the --trace-object's position every frame (headless)",
     [](RunOptions& o, const std::string& v) { o.trace = v; }},
    {"--trace-object", "NAME", "an object to trace (repeatable)",
     [](RunOptions& o, const std::string& v) { o.traceObjects.push_back(v); }},
    {"--screenshot", "FILE",
     "PNG of the last frame, drawn by the same software path as the window (headless)",
     [](RunOptions& o, const std::string& v) {
         if (v.empty()) throw UsageError("--screenshot needs a file name");
         o.screenshot = v;
     }},
    {"--at-frame", "N", "the frame --screenshot saves, in place of the last",
     [](RunOptions& o, const std::string& v) {
         o.atFrame = frameNumber("--at-frame", v);
         if (*o.atFrame == 0) throw UsageError("--at-frame counts from 1");
     }},
    {"--draw-every-frame", "",
     "draw every frame by that path, so that the dump's statistics count drawing too (headless)",
     [](RunOptions& o, const std::string&) { o.drawEveryFrame = true; }},
    {"--bot", "", "the autopilot steers the ship",
     [](RunOptions& o, const std::string&) { o.bot = true; }},
    {"--bot-speed", "S", "its top speed (world units/s, default 5)", setBotSpeed},
    {"--bot-reaction", "N", "how many frames late it reacts (default 9)", setBotReaction},
    {"--record", "FILE", "record the run as a replay (headless)",
     [](RunOptions& o, const std::string& v) { o.record = v; }},
    {"--replay", "FILE", "play a replay back (window, or headless with --headless)",
     [](RunOptions& o, const std::string& v) { setReplay(o, v, false); }},
    {"--verify-replay", "FILE",
     "replay headless: exit 0 when every check value matches, 1 at the first mismatch, 2 for a "
     "damaged or foreign file",
     [](RunOptions& o, const std::string& v) { setReplay(o, v, true); }},
    {"--renderer", "auto|accelerated|software",
     "the window's drawing path (default auto: the cheaper of the two, timed on the first "
     "frames)",
     setRenderer},
    {"--window-size", "WxH",
     "the window's size in pixels, ignoring the remembered one and the display's (tests)",
     [](RunOptions& o, const std::string& v) {
         // Splits at the first lower-case x: "1280x720" gives 1280 and 720, while "640x480x2"
         // fails because "480x2" is not a whole number.
         const size_t x = v.find('x');
         if (x == std::string::npos) {
             throw UsageError("--window-size: \"" + v + "\" is not WIDTHxHEIGHT");
         }
         const int w = parseNumber<int>("--window-size", v.substr(0, x));
         const int h = parseNumber<int>("--window-size", v.substr(x + 1));
         if (w < 64 || h < 64 || w > 16384 || h > 16384) {
             throw UsageError("--window-size: each side runs from 64 to 16384 pixels");
         }
         o.windowSize = {{w, h}};
     }},
    {"--close-after", "N", "the window closes after N frames shown (start-up timing)",
     [](RunOptions& o, const std::string& v) { o.closeAfter = frameNumber("--close-after", v); }},
};

// Matches the full name exactly, so "--seed=5" is an unknown flag: the value has to be the next
// argument. The pointer returned is into the static table and stays valid; null means no such
// flag.
const Flag* findFlag(std::string_view name) {
    for (const Flag& f : kFlags) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// These only make sense without a window.
void impliedHeadless(RunOptions& o) {
    if (o.frames || o.seconds || o.trace || o.input || o.screenshot || o.drawEveryFrame) {
        o.headless = true;
    }
}

// The rules between flags, once every flag has been read.
void checkTogether(RunOptions& o) {
    if (o.frames && o.seconds) throw UsageError("give --frames or --seconds, not both");
    // Has to come before frameCount() is called below, whose rounding to an integer could
    // otherwise overflow. For example, 10^12 seconds at 0.0001 would be 10^16 frames and is
    // refused.
    if (o.seconds && *o.seconds / o.dt > kMaxFrames) {
        throw UsageError("--seconds: more than 10^15 frames at --dt " + std::to_string(o.dt) +
                         " is too long a run");
    }
    // True when exactly one of the two was given.
    if (o.trace.has_value() != !o.traceObjects.empty()) {
        throw UsageError("--trace and --trace-object go together");
    }
    if (o.atFrame && !o.screenshot) throw UsageError("--at-frame goes with --screenshot");
    // Compares against the length the run will really have: --seconds 2 with --dt 0.02 is 100
    // frames, so --at-frame 101 is refused.
    if (o.screenshot && o.atFrame && *o.atFrame > o.frameCount()) {
        throw UsageError("--at-frame " + std::to_string(*o.atFrame) + " is after the last frame (" +
                         std::to_string(o.frameCount()) + ")");
    }
    // Must precede the --record test below, which reads `headless`: with --frames 10 --record FILE
    // the window is already ruled out by --frames, and the recording is accepted.
    impliedHeadless(o);
    if (o.bot && o.input) throw UsageError("--bot and --input both steer: give one");
    if ((o.botSpeed || o.botReaction) && !o.bot) {
        throw UsageError("--bot-speed and --bot-reaction tune --bot: give it too");
    }
    if (o.record && !o.headless) {
        throw UsageError("--record needs --headless (the window keeps its own replays)");
    }
    if (o.record && o.sceneFile)
        throw UsageError("--record needs a shipped scene, not --scene-file");
}

void checkReplay(const RunOptions& o) {
    // Relies on checkTogether having run first: --at-frame without --screenshot, --trace-object
    // without --trace and the bot's tuning flags without --bot were refused there, so testing the
    // main flag of each group is enough here.
    if (o.replay &&
        (o.bot || o.input || o.record || o.sceneFile || o.stage || o.hard || o.view || o.frames ||
         o.seconds || !o.sets.empty() || o.screenshot || o.trace || o.drawEveryFrame)) {
        throw UsageError(
            "a replay brings its own scene, stage, settings, input and length: "
            "--replay and --verify-replay take none of --bot, --input, --record, --scene-file, "
            "--stage, --hard, --view, --set, --frames, --seconds, --screenshot, --trace, "
            "--draw-every-frame");
    }
}

// Appends `text` wrapped to the usage's width, every line but the first indented to `column`.
void appendWrapped(std::string& out, std::string_view text, size_t column) {
    constexpr size_t kWidth = 97;
    // The column reached on the current line. The caller must already have padded the first line
    // to `column`, since nothing here does.
    size_t at = column;
    while (!text.empty()) {
        size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // The 1 is the joining space: at 90, a word of 6 ends at 97 and fits, one of 7 wraps. The
        // first word of a line is placed without this test, so an overlong word overflows instead
        // of wrapping for ever.
        if (at > column && at + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(column, ' ');
            at = column;
        } else if (at > column) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    out += '\n';
}

}  // namespace

uint64_t RunOptions::frameCount() const {
    if (frames) return *frames;
    // Rounded, not truncated, because the division can land just below a whole number: 0.3 / 0.1
    // comes out slightly under 3 and would lose a frame.
    if (seconds) return static_cast<uint64_t>(std::llround(*seconds / dt));
    // With neither --frames nor --seconds, the length is one second of frames.
    return static_cast<uint64_t>(std::llround(1.0 / dt));
}

// Expects the arguments without the program's name, as the first entry is already looked up as a
// flag. Setters run as the flags are met, so a repeated flag generally overwrites its earlier
// value; --set and --trace-object collect, and a second replay is refused.
RunOptions parseCommandLine(const std::vector<std::string>& args) {
    RunOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const Flag* flag = findFlag(name);
        if (!flag) throw UsageError("unknown flag " + quote(name));
        if (flag->value.empty()) {
            flag->set(o, {});
            continue;
        }
        // A value that is itself a flag means the real value was left out.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            // Just the double dash counts as a flag, so a negative number such as -1 still reaches
            // its setter and gets that setter's own message.
            throw UsageError("missing value for " + name);
        }
        flag->set(o, args[++i]);
    }
    checkTogether(o);
    checkReplay(o);
    return o;
}

std::string usageText() {
    constexpr size_t kHelpColumn = 37;
    std::string out = "usage: curvefire [--headless] [options]\n\n";
    for (const Flag& f : kFlags) {
        std::string head = "  " + std::string(f.name);
        if (!f.value.empty()) head += " " + std::string(f.value);
        out += head;
        // A head that leaves no blank before the help column gets a line to itself. "  --renderer
        // auto|accelerated|software" is 38 characters, past column 37; clearing it makes the
        // padding below a full 37 and keeps the unsigned subtraction from wrapping. "
        // --verify-replay FILE" is 22 and is padded by 15.
        if (head.size() + 1 > kHelpColumn) {
            out += '\n';
            head.clear();
        }
        out.append(kHelpColumn - head.size(), ' ');
        appendWrapped(out, f.help, kHelpColumn);
    }
    return out;
}

}  // namespace cf
