/*
 * Turns the argument list into a RunOptions in two stages. One pass reads the flags from left to
 * right and checks each value by itself; the checks after the loop then deal with flags that
 * exclude, need or imply one another. Those later checks depend on their order, because headless
 * mode may be switched on by other flags before it is tested. The first problem found throws
 * UsageError, so a caller never receives half-checked options.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "stage/progress.h"
#include "platform/base/utf8.h"

namespace cf {

namespace {

// Reads the whole text as one number of type N. from_chars ignores the locale and takes neither
// leading blanks nor a plus sign, and for an unsigned N no minus sign either, so "-1" is refused
// as a frame count.
template <class N>
N parseNumber(const std::string& flag, const std::string& text) {
    N value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The end pointer must reach the end of the text: "12x" parses as 12 but stops at the x and is
    // refused. A number too large for N sets ec instead.
    if (ec != std::errc() || ptr != end || text.empty()) {
        throw UsageError(flag + ": \"" + text + "\" is not a valid number");
    }
    return value;
}

// A file the run reads: a folder in its place is refused now, not found empty later.
std::filesystem::path inputFile(const std::string& flag, const std::string& text) {
    // With an error code the test returns false instead of throwing, so a path that does not exist
    // passes here and is left to the code that opens the file.
    std::error_code ec;
    if (std::filesystem::is_directory(text, ec)) {
        throw UsageError(flag + ": \"" + text + "\" is a folder, not a file");
    }
    return text;
}

}  // namespace

// An explicit frame count wins, then a length in seconds, then one second of game time. The
// quotient is rounded, not cut off, because a division by 1/60 can land just below the whole
// number: 2 seconds at 1/60 must give 120 frames, not 119.
uint64_t RunOptions::frameCount() const {
    if (frames) return *frames;
    if (seconds) return static_cast<uint64_t>(std::llround(*seconds / dt));
    return static_cast<uint64_t>(std::llround(1.0 / dt));
}

RunOptions parseCommandLine(const std::vector<std::string>& args) {
    RunOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // A value that is itself a flag means the real value was left out.
        auto value = [&]() -> const std::string& {
            // Only a double dash marks a flag, so "-1" still counts as a value and gets the
            // clearer range message from --stage. It also means that no value can begin with "--".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                throw UsageError("missing value for " + flag);
            }
            // Moves the loop's own index on to the value, so the next round starts at the
            // following flag. Each branch must therefore call value() exactly once.
            return args[++i];
        };
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--scene") {
            o.scene = value();
            // The scene is a bare name, not a path: both kinds of slash are refused on every
            // platform, and so is a double dot anywhere in the name.
            if (o.scene.empty() || o.scene.find_first_of("/\\") != std::string::npos ||
                o.scene.find("..") != std::string::npos) {
                throw UsageError("--scene: \"" + o.scene + "\" is not a scene name");
            }
        } else if (flag == "--scene-file") {
            o.sceneFile = inputFile(flag, value());
        } else if (flag == "--stage") {
            o.stage = parseNumber<int>(flag, value());
            // The upper bound comes from progress::kStages, so the check and its message follow
            // when the number of stages changes.
            if (*o.stage < 0 || *o.stage >= progress::kStages) {
                throw UsageError("--stage: " + std::to_string(*o.stage) + " is not a stage (0 to " +
                                 std::to_string(progress::kStages - 1) + ")");
            }
        } else if (flag == "--hard") {
            o.hard = true;
        } else if (flag == "--view") {
            o.view = true;
        } else if (flag == "--frames") {
            o.frames = parseNumber<uint64_t>(flag, value());
        } else if (flag == "--seconds") {
            double s = parseNumber<double>(flag, value());
            // Written as a negated comparison so that NaN, which from_chars can read, fails it
            // too. Infinity passes that half and is caught by isfinite.
            if (!(s >= 0) || !std::isfinite(s)) throw UsageError("--seconds must be 0 or more");
            o.seconds = s;
        } else if (flag == "--dt") {
            double dt = parseNumber<double>(flag, value());
            if (!(dt > 0) || dt > 1 || !std::isfinite(dt)) {
                throw UsageError("--dt must be above 0 and at most 1");
            }
            o.dt = dt;
        } else if (flag == "--seed") {
            o.seed = parseNumber<uint64_t>(flag, value());
        } else if (flag == "--data-dir") {
            o.dataDir = value();
            // An empty name would quietly mean the player's own data folder.
            if (o.dataDir->empty()) throw UsageError("--data-dir: the folder name is empty");
        } else if (flag == "--set") {
            const std::string& kv = value();
            // The first equals sign splits the pair, so a key cannot contain one: "a=b=3" gives
            // the key "a" and then fails because "b=3" is not a number.
            size_t eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw UsageError("--set: \"" + kv + "\" is not KEY=VALUE");
            }
            // The state dump copies stored keys into JSON, whose strings have to be UTF-8.
            if (!isValidUtf8(kv.substr(0, eq))) throw UsageError("--set: the key is not UTF-8");
            // The key is added to the flag's name so that a bad number among several --set flags
            // can be told apart. Pairs keep their order, and a repeated key is kept twice.
            o.sets.emplace_back(kv.substr(0, eq),
                                parseNumber<int>("--set " + kv.substr(0, eq), kv.substr(eq + 1)));
        } else if (flag == "--input") {
            o.input = inputFile(flag, value());
        } else if (flag == "--dump") {
            o.dump = value();
        } else if (flag == "--trace") {
            o.trace = value();
        } else if (flag == "--trace-object") {
            o.traceObjects.push_back(value());
        } else if (flag == "--screenshot") {
            o.screenshot = value();
            if (o.screenshot->empty()) throw UsageError("--screenshot needs a file name");
        } else if (flag == "--at-frame") {
            o.atFrame = parseNumber<uint64_t>(flag, value());
            if (*o.atFrame == 0) throw UsageError("--at-frame counts from 1");
        } else if (flag == "--draw-every-frame") {
            o.drawEveryFrame = true;
        } else if (flag == "--bot") {
            o.bot = true;
        } else if (flag == "--bot-speed") {
            const float speed = parseNumber<float>(flag, value());
            if (!(speed > 0) || speed > 100)
                throw UsageError("--bot-speed must be above 0, at most 100");
            o.botSpeed = speed;
        } else if (flag == "--bot-reaction") {
            const int frames = parseNumber<int>(flag, value());
            // The limit also bounds memory, since the autopilot keeps one list of threats per
            // frame of delay plus one: 601 lists at 600 frames.
            if (frames < 0 || frames > 600)
                throw UsageError("--bot-reaction must be 0 to 600 frames");
            o.botReaction = frames;
        } else if (flag == "--record") {
            o.record = value();
        } else if (flag == "--replay" || flag == "--verify-replay") {
            // Covers both spellings, so --replay together with --verify-replay is refused as well.
            // Most other flags may be repeated, and the last value counts.
            if (o.replay) throw UsageError("give one replay");
            o.replay = value();
            o.verify = flag == "--verify-replay";
            // Verifying has no windowed form, while a plain --replay leaves the choice of window
            // or headless to the other flags.
            if (o.verify) o.headless = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--renderer") {
            o.renderer = value();
            if (o.renderer != "auto" && o.renderer != "accelerated" && o.renderer != "software") {
                throw UsageError("--renderer: \"" + o.renderer +
                                 "\" is none of auto, accelerated, software");
            }
        } else if (flag == "--close-after") {
            o.closeAfter = parseNumber<uint64_t>(flag, value());
        } else {
            throw UsageError("unknown flag \"" + flag + "\"");
        }
    }
    if (o.frames && o.seconds) throw UsageError("give --frames or --seconds, not both");
    // Beyond this the frame count would not even fit its counter.
    if (o.seconds && *o.seconds / o.dt > 1e15) {
        throw UsageError("--seconds: more than 10^15 frames at --dt " + std::to_string(o.dt) +
                         " is too long a run");
    }
    // True when exactly one of the two was given: a trace file without objects, or objects without
    // a file.
    if (o.trace.has_value() != !o.traceObjects.empty()) {
        throw UsageError("--trace and --trace-object go together");
    }
    if (o.atFrame && !o.screenshot) throw UsageError("--at-frame goes with --screenshot");
    // Without --frames or --seconds the run lasts one second, so at the default frame time
    // --at-frame 61 is refused.
    if (o.screenshot && o.atFrame && *o.atFrame > o.frameCount()) {
        throw UsageError("--at-frame " + std::to_string(*o.atFrame) + " is after the last frame (" +
                         std::to_string(o.frameCount()) + ")");
    }
    // These only make sense without a window.
    if (o.frames || o.seconds || o.trace || o.input || o.screenshot || o.drawEveryFrame) {
        o.headless = true;
    }
    if (o.bot && o.input) throw UsageError("--bot and --input both steer: give one");
    // Tests whether the flags were given, not their values, so --bot-reaction 0 without --bot is
    // refused as well.
    if ((o.botSpeed || o.botReaction) && !o.bot) {
        throw UsageError("--bot-speed and --bot-reaction tune --bot: give it too");
    }
    // Follows the step that implies headless mode, so --record with --frames needs no --headless
    // of its own.
    if (o.record && !o.headless) {
        throw UsageError("--record needs --headless (the window keeps its own replays)");
    }
    // A recording stores the scene by name and playback opens it by that name, so a scene read
    // from a file could not be found again.
    if (o.record && o.sceneFile)
        throw UsageError("--record needs a shipped scene, not --scene-file");
    // Flags tied to a listed one by the checks above, such as --bot-speed, --at-frame and
    // --trace-object, need no entry here. A new flag that changes how a run plays out belongs both
    // in this condition and in the message.
    if (o.replay &&
        (o.bot || o.input || o.record || o.sceneFile || o.stage || o.hard || o.view || o.frames ||
         o.seconds || !o.sets.empty() || o.screenshot || o.trace || o.drawEveryFrame)) {
        throw UsageError(
            "a replay brings its own scene, stage, settings, input and length: "
            "--replay and --verify-replay take none of --bot, --input, --record, --scene-file, "
            "--stage, --hard, --view, --set, --frames, --seconds, --screenshot, --trace, "
            "--draw-every-frame");
    }
    return o;
}

// The defaults in this text are typed by hand and repeat those of RunOptions and PilotSkill, so a
// change there needs the same change here.
std::string usageText() {
    return R"(usage: curvefire [--headless] [options]

  --version                          the game's version
  --headless                         no window: a fixed frame time, for tests and tools (implied
                                     by --frames, --seconds, --input, --trace, --screenshot,
                                     --draw-every-frame)
  --scene NAME | --scene-file PATH   scene to open (default StartMenu)
  --stage N  --hard  --view          stage index, hard mode, view mode before the scene opens
  --frames N | --seconds S           how long to run (headless); --dt S (default 1/60)
  --seed N  --data-dir DIR           random seed; store and log folder
  --set KEY=VALUE                    write a stored integer before the scene opens (repeatable)
  --input FILE                       scripted pointer events, JSON lines (headless)
  --dump FILE                        state at the end as JSON (headless: after the last
                                     frame; window: when it is closed)
  --trace FILE --trace-object NAME   CSV of an object's position every frame (headless)
  --screenshot FILE --at-frame N     PNG of frame N (default the last), drawn by the same
                                     software path as the window (headless)
  --draw-every-frame                 draw every frame by that path, so that the dump's
                                     statistics count drawing too (headless)
  --bot                              the autopilot steers the ship
  --bot-speed S  --bot-reaction N    its top speed (world units/s, default 5) and how many
                                     frames late it reacts (default 9)
  --record FILE                      record the run as a replay (headless)
  --replay FILE                      play a replay back (window, or headless with --headless)
  --verify-replay FILE               replay headless: exit 0 when every check value matches,
                                     1 at the first mismatch, 2 for a damaged or foreign file
  --renderer auto|accelerated|software
                                     the window's drawing path (default auto: the cheaper of
                                     the two, timed on the first frames)
  --close-after N                    the window closes after N frames shown (start-up timing)
)";
}

}  // namespace cf
