#include "app/window_runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>

#include "app/autopilot.h"
#include "app/drawing_path_memory.h"
#include "app/replay.h"
#include "app/run_stats.h"
#include "app/startup.h"
#include "app/window_placement.h"
#include "app/window_renderer.h"
#include "app/window_stats.h"
#include "platform/base/file_writer.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/window_mode.h"
#include "platform/base/random.h"
#include "platform/base/threads.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/sdl_input.h"
#include "platform/render/atlas_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_router.h"

namespace cf {

namespace {

// How the window is made. A page's canvas is sized by the page (its runner follows it) in the
// screen's own pixels, so SDL must neither resize it nor scale it, and the page's own button
// makes it full screen.
struct WindowKind {
    Uint32 flags;
    bool minimumSize;
    bool ownFullscreen;
};
#ifdef __EMSCRIPTEN__
constexpr WindowKind kWindowKind{0, false, false};
#else
constexpr WindowKind kWindowKind{SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, true, true};
#endif

struct Window {
    SDL_Window* window = nullptr;
    ~Window() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

class SdlDisplay final : public WindowDisplay {
public:
    double now() override { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency_; }
    void present(SDL_Renderer* renderer) override { SDL_RenderPresent(renderer); }
    // To the tenth of a millisecond: SDL_Delay's whole milliseconds would leave the rest of
    // every frame to a busy loop.
    void sleepUntil(double t) override {
        const double left = t - now();
        if (left > 0.0001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }

private:
    double frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
};

// Keyboard for the focused input field; true when the field took the event.
bool typeInto(const SDL_Event& e) {
    InputField* field = InputField::focused();
    if (!field) return false;
    if (e.type == SDL_TEXTINPUT) {
        field->insertText(e.text.text);
        return true;
    }
    if (e.type == SDL_KEYDOWN) {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_BACKSPACE) field->backspace();
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE) field->endEdit();
        return true;
    }
    return false;
}

bool isQuitKey(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q &&
           (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
}

// F11, or Alt+Enter as many games have it.
bool isFullscreenKey(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
    const SDL_Keycode k = e.key.keysym.sym;
    return k == SDLK_F11 ||
           ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT) != 0);
}

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Without a display SDL falls back to an invisible window (and Wayland's probe prints its own
// complaint), so look before starting it, and at the driver it chose after. Only a driver asked
// for by name (tests, CI) may be an invisible one.
bool noDisplayNamed() {
    return !named("SDL_VIDEODRIVER") && !named("DISPLAY") && !named("WAYLAND_DISPLAY");
}

bool invisibleDriverChosen() {
    if (named("SDL_VIDEODRIVER")) return false;
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    return driver == "offscreen" || driver == "dummy";
}

// A window that may get SDL's accelerated renderer is made for OpenGL from the start: SDL would
// otherwise make it again when that renderer is first opened, under a new id, and whoever holds
// the old one (a window manager, a test's xdotool) loses it.
void openWindow(Window& w, bool mayAccelerate, const WindowPlacement& at) {
    const Uint32 flags = kWindowKind.flags | (at.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    auto open = [&](Uint32 extra) {
        return SDL_CreateWindow("Curvefire", at.content.x, at.content.y, at.content.w, at.content.h,
                                flags | extra);
    };
    if (mayAccelerate) w.window = open(SDL_WINDOW_OPENGL);
    if (!w.window) w.window = open(0);
    if (!w.window) {
        throw std::runtime_error(std::string("the window cannot be opened: ") + SDL_GetError());
    }
    if (kWindowKind.minimumSize) SDL_SetWindowMinimumSize(w.window, kSmallestW, kSmallestH);
}

// What a window manager's frame usually takes before the window is there to ask (a title bar
// and thin borders); the real frame is checked once the window is shown.
constexpr Frame kFrameGuess{40, 4, 4, 4};

Area usableBounds(int display) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return {};
    return {r.x, r.y, r.w, r.h};
}

// The remembered place while it still fits a display, else the largest window that fits the
// first display, else (no usable bounds) the picture's own size wherever the system puts it.
WindowPlacement choosePlacement(const RunOptions& options, const std::filesystem::path& file) {
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    WindowPlacement p;
    if (options.windowSize) {
        p.content = {centred, centred, options.windowSize->first, options.windowSize->second};
        return p;
    }
    std::optional<WindowPlacement> kept = readPlacement(file);
    if (kept) {
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            if (stillFits(*kept, usableBounds(d), kFrameGuess)) return *kept;
        }
        Log::info("window: the remembered place is off every display; fitted to the display");
        p.fullscreen = kept->fullscreen;  // the choice of fullscreen still holds
    }
    const Area usable = usableBounds(0);
    if (usable.w == 0) {
        Log::warning("window: the display reports no usable area; opening at " +
                     std::to_string(kPictureW) + " x " + std::to_string(kPictureH));
        p.content = {centred, centred, kPictureW, kPictureH};
        return p;
    }
    p.content = fitWindow(usable, kFrameGuess);
    return p;
}

// The first path: the one asked for, else software, to be timed against the accelerated one.
void openRenderer(WindowRenderer& r, const std::string& wanted) {
    std::string error;
    if (wanted == "accelerated") {
        if (r.open(DrawingPath::Accelerated, error)) return;
        Log::warning("window: no accelerated renderer (" + error + "); drawing in software");
        error.clear();
    }
    if (!r.open(DrawingPath::Software, error)) throw std::runtime_error("no renderer: " + error);
}

void logRenderer(const WindowRenderer& r) {
    std::string line = "window: renderer " + r.name();
    if (SDL_Surface* s = r.targetSurface()) {
        line += std::string(" into a ") + SDL_GetPixelFormatName(s->format->format) + " surface";
    }
    Log::info(line + (r.vsync() ? ", vsync" : ", paced"));
}

int64_t unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string millis(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

// Taken as the program is loaded (static initialisation, after exec). The kernel's start time
// of the process is its fork: through `exec` from a script it would count the script's work
// (scripts/play's build) as start-up.
const std::chrono::steady_clock::time_point g_programLoaded = std::chrono::steady_clock::now();

// The program's age, for the start-up time.
std::string secondsSinceStart() {
    const double age =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programLoaded).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", age);
    return text;
}

void logChoice(const DrawingPathTrial& trial, const WindowRenderer& r) {
    const std::string figures = "software " + millis(trial.softwareMs()) + ", accelerated " +
                                millis(trial.acceleratedMs()) + " of CPU a frame";
    if (trial.chosen() == DrawingPath::Software) {
        Log::info("window: drawing in software with our compositor (" + figures + ")");
    } else {
        Log::info("window: drawing with SDL's " + r.name() + " renderer (" + figures + ")");
    }
}

// Every stage played in the window leaves a replay in the data folder, the newest 50 kept. Each
// stage begins from a seed of its own, so that its replay can start from that seed.
class StageRecordings {
public:
    StageRecordings(Engine& engine, const std::filesystem::path& dataDir, uint64_t seed,
                    RecordingInput& tap)
        : engine_(engine), folder_(replayFolder(dataDir)), seed_(seed), tap_(tap) {}
    ~StageRecordings() {
        finish();
        FileWriter::shared()
            .flush();  // the last stage's replay is on the disk when the window closes
    }

    void sceneEntering(const std::string& scene) {
        finish();
        if (scene != "SampleScene" && scene != "ViewModeStage" && scene != "Tutorial") return;
        const uint64_t seed = seed_ + 0x9E3779B97F4A7C15ULL * entries_++;
        Random::gameplay().seed(seed);
        current_.emplace(engine_, seed, scene);
        tap_.setRecorder(&*current_);
    }
    void beforeFrame(double dt) {
        if (current_) current_->beforeFrame(dt);
    }
    void afterFrame() {
        if (current_) current_->afterFrame();
    }

    void finish() {
        tap_.setRecorder(nullptr);
        if (!current_) return;
        const Replay& r = current_->replay();
        if (!r.frames.empty()) {
            // Written on the file writer: the next scene's first frames do not wait for the disk.
            FileWriter::shared().post([r, file = folder_ / fileName(r), folder = folder_] {
                try {
                    r.writeFile(file);
                    keepNewestReplays(folder);
                    Log::info("replay: wrote " + file.string());
                } catch (const ReplayError& e) {
                    Log::warning(std::string("replay: ") + e.what());
                }
            });
        }
        current_.reset();
    }

private:
    // The time first, so that name order is age order.
    std::string fileName(const Replay& r) const {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%03d", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                      static_cast<int>(ms));
        std::string name = std::string(stamp) + "-" + r.scene;
        for (const auto& [key, value] : r.globals) {
            if (key == "enemyNumber" && r.scene != "Tutorial") name += "-stage" + value;
            if (key == "isHardMode" && value == "true") name += "-hard";
        }
        return name + ".replay";
    }

    Engine& engine_;
    std::filesystem::path folder_;
    uint64_t seed_;
    RecordingInput& tap_;
    std::optional<ReplayRecorder> current_;
    uint64_t entries_ = 0;
};

}  // namespace

// Everything a window run holds, in the order it is made (and so unmade in reverse): the store
// and engine first, the window and its renderer, the input that feeds the engine, the scene's
// drawing, then the clocks and statistics of the loop.
class WindowRun::Parts final : public WindowMode {
public:
    Parts(const RunOptions& options, WindowDrive drive)
        : options_(options), run_(options), driveFrames_(drive.frames) {
        openSession();
        // Reading the atlas and opening the window (which loads the GL driver) are the two
        // longest steps before the first frame, and the first needs no window.
        artDir_ = engine().assetDir() / "art";
        atlasCache_ = userCacheFolder();
        std::future<PreparedAtlas> atlas;
        if (kThreadsAvailable) {
            atlas = std::async(std::launch::async,
                               [this] { return prepareAtlas(artDir_, atlasCache_, 1); });
        }
        memory_.emplace(atlasCache_.empty() ? atlasCache_ : atlasCache_ / "drawing-path.json",
                        DrawingPathMemory::machineKey());
        const std::string wanted = wantedPath();
        placementFile_ = session_->dataDir / "window.json";
        rememberPlacement_ = !replay_ && !options_.windowSize;
        placement_ = choosePlacement(options_, placementFile_);
        openWindow(window_, wanted != "software", placement_);
        if (kWindowKind.ownFullscreen) provideWindowMode(this);
        renderer_.emplace(window_.window);
        openRenderer(*renderer_, wanted);
        logRenderer(*renderer_);
        trying_ = wanted == "auto";
        display_ = drive.display ? drive.display : &sdlDisplay_;
        // With --bot the autopilot flies in the window (a demonstration): the mouse is not read.
        if (!drive.input && !replay_ && run_.bot) {
            drive.input = std::make_unique<Autopilot>(
                engine(), PilotSkill::asked(run_.botSpeed, run_.botReaction));
        }
        connectInput(std::move(drive.input));

        layout();
        // Without a thread to read it meanwhile, the atlas is rasterised once, at the size shown.
        scene_.emplace(
            renderer_->renderer(), artDir_, atlasCache_,
            atlas.valid() ? atlas.get() : prepareAtlas(artDir_, atlasCache_, box_.scale));
        scene_->setPixelScale(box_.scale);
        // Set once: the frame that is shown draws, the frames a present catches up on do not.
        engine().setRenderHook([this] {
            if (drawThisFrame_) draw();
        });
        // A scene's texts, those of views it opens later included, are rendered as it loads.
        prepareTexts_ = engine().addSceneLoadedListener(
            [this](const std::string&) { scene_->prepareTexts(engine(), box_.viewport); });
        if (replay_) {
            engine().openScene(replay_->scene);
        } else {
            openFirstScene(engine(), options_);
        }
        runStats_.emplace(engine());
    }

    bool step() {
        if (!pollEvents()) return false;
        // A hidden window runs no frames, once the game has heard that it went away.
        const bool owed = ownInput_ && pointer_->pausePending();
        if (away_ && !owed) {
            display_->waitWhileAway();
            return true;
        }
        settle();
        const int due = framesDue(owed);
        if (due == 0) return true;
        const double workStart = display_->now();
        drawSeconds_ = 0;
        if (!runFrames(due)) return false;
        present(workStart);
        if (run_.closeAfter && ++shown_ >= *run_.closeAfter) return false;
        return true;
    }

    ~Parts() override { provideWindowMode(nullptr); }

    // F11, Alt+Enter and the settings: the desktop's own size, the picture letterboxed in it.
    bool setFullscreen(bool on) override {
        if (on == fullscreen()) return true;
        if (SDL_SetWindowFullscreen(window_.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::warning(std::string("window: fullscreen could not be changed (") + SDL_GetError() +
                         ")");
            return false;
        }
        placement_.fullscreen = on;
        layout();
        return true;
    }
    bool fullscreen() const override {
        return (SDL_GetWindowFlags(window_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    int finish() {
        if (rememberPlacement_) writePlacement(placementFile_, placement_);
        engine().setRenderHook(nullptr);
        engine().setSceneEnteringHook(nullptr);
        engine().removeSceneLoadedListener(prepareTexts_);
        if (recordings_) recordings_->finish();
        if (replay_) Log::info("replay: " + std::to_string(replayed_) + " frames played");
        const double now = display_->now(), cpu = processCpuSeconds();
        Log::info(windowStats_.summary(now, cpu));
        // Everything saved was saved at once, whole; closing only has to stop cleanly.
        if (options_.dump) writeWindowDump(now, cpu);
        Log::info("window closed");
        return 0;
    }

    nlohmann::json stats() { return stats(display_->now(), processCpuSeconds()); }
    SDL_Window* window() const { return window_.window; }
    Engine& engine() { return *session_->engine; }
    const Letterbox& letterbox() const { return box_; }

private:
    // A replay plays on a scratch store from its own seed; it records nothing.
    void openSession() {
        if (options_.replay) {
            replay_ = Replay::readFile(*options_.replay);
            run_ = replayRun(options_, replay_->seed, scratch_.emplace());
        }
        session_ = startSession(run_, true, replay_ ? options_.dataDir : std::nullopt);
        if (replay_) prepareReplay(engine(), *replay_);
    }

    // Asked for neither path by name, the window times the two and keeps the cheaper, or takes
    // the one it timed on this machine before.
    std::string wantedPath() const {
        if (run_.renderer != "auto") return run_.renderer;
        std::optional<DrawingPath> known = memory_->recall(unixSeconds());
        if (!known) return run_.renderer;
        Log::info(std::string("window: drawing path ") + pathName(*known) +
                  ", as timed on this machine before");
        return pathName(*known);
    }

    // The window's own input; a scripted drive or a replay leaves it here, fed and unread.
    void connectInput(std::unique_ptr<InputSource> driven) {
        pointer_ = windowInput_.get();
        ownInput_ = !driven && !replay_;
        if (replay_) {
            engine().setInputSource(
                std::make_unique<PointerRouter>(engine(), std::make_unique<ReplayInput>(*replay_)));
        } else if (driven) {
            engine().setInputSource(std::make_unique<PointerRouter>(engine(), std::move(driven)));
        } else {
            auto tap = std::make_unique<RecordingInput>(std::move(windowInput_));
            recordings_.emplace(engine(), session_->dataDir, run_.seed, *tap);
            engine().setInputSource(std::make_unique<PointerRouter>(engine(), std::move(tap)));
            engine().setSceneEnteringHook(
                [this](const std::string& scene) { recordings_->sceneEntering(scene); });
        }
    }

    void layout() {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer_->renderer(), &dw, &dh);
        SDL_GetWindowSize(window_.window, &ww, &wh);
        box_ = Letterbox::fit(dw, dh, engine().screenSize());
        pointer_->setGeometry(box_, ww, wh);
    }

    void switchTo(DrawingPath path) {
        scene_->releaseRenderer();
        std::string error;
        if (!renderer_->open(path, error)) {
            Log::warning(std::string("window: no ") + pathName(path) + " renderer (" + error + ")");
            const DrawingPath other =
                path == DrawingPath::Software ? DrawingPath::Accelerated : DrawingPath::Software;
            if (!renderer_->open(other, error)) throw std::runtime_error("no renderer: " + error);
            // A system without an accelerated renderer need not look for one every start.
            if (other == DrawingPath::Software)
                memory_->remember(DrawingPath::Software, unixSeconds());
            trying_ = false;
        }
        scene_->useRenderer(renderer_->renderer());
        layout();
        // The texts went with the old renderer.
        scene_->prepareTexts(engine(), box_.viewport);
        logRenderer(*renderer_);
    }

    // Step 7 of the logic frame that is shown.
    void draw() {
        const double start = display_->now();
        // The window's surface is made anew after a resize.
        scene_->setTargetSurface(renderer_->targetSurface());
        const PixelRect& v = box_.viewport;
        scene_->draw(engine(), {v.x, v.y, v.w, v.h});
        // SDL defers drawing until the present; done here, the present is only the present.
        SDL_RenderFlush(renderer_->renderer());
        drawSeconds_ += display_->now() - start;
    }

    // The window's events; false once it is closed or the quit key pressed.
    bool pollEvents() {
        bool running = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT || isQuitKey(e)) running = false;
            if (kWindowKind.ownFullscreen && isFullscreenKey(e)) setFullscreen(!fullscreen());
            if (e.type == SDL_WINDOWEVENT) windowEvent(e.window.event);
            // Escape ends an edit before it pauses.
            if (!typeInto(e)) pointer_->handle(e);
        }
        return running;
    }

    void windowEvent(Uint8 event) {
        switch (event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                layout();
                resizedAt_ = engine().realtimeSinceStartup();
                trial_.interrupted();
                notePlacement();
                break;
            case SDL_WINDOWEVENT_MOVED:
                notePlacement();
                break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
                away_ = true;
                trial_.interrupted();
                windowStats_.paused();
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_EXPOSED:
                if (away_) pacer_.restart();  // no catching up on the time away
                away_ = false;
                keepOnScreen();
                break;
            default:
                break;
        }
    }

    // The windowed place as the player leaves it (fullscreen keeps the place it came from).
    void notePlacement() {
        if (fullscreen()) return;
        Area& a = placement_.content;
        SDL_GetWindowPosition(window_.window, &a.x, &a.y);
        SDL_GetWindowSize(window_.window, &a.w, &a.h);
    }

    // Once shown, the window manager's real frame is known: a window that with it would stand
    // past the usable area (a title bar above the screen's top) is fitted again.
    void keepOnScreen() {
        if (framed_ || fullscreen() || options_.windowSize) return;
        framed_ = true;
        Frame f;
        if (SDL_GetWindowBordersSize(window_.window, &f.top, &f.left, &f.bottom, &f.right) != 0) {
            return;  // no frame to measure (no window manager)
        }
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.window));
        const Area usable = usableBounds(display);
        notePlacement();
        placement_.frame = f;
        if (usable.w == 0 || stillFits(placement_, usable, f)) return;
        placement_.content = fitWindow(usable, f);
        SDL_SetWindowSize(window_.window, placement_.content.w, placement_.content.h);
        SDL_SetWindowPosition(window_.window, placement_.content.x, placement_.content.y);
        Log::info("window: fitted to the display with its frame, " +
                  std::to_string(placement_.content.w) + " x " +
                  std::to_string(placement_.content.h));
    }

    // What waits for a quiet moment: the pictures re-rasterised for a new size once the resize
    // has settled, and the keyboard's text input following the focused field.
    void settle() {
        if (resizedAt_ >= 0 && engine().realtimeSinceStartup() - resizedAt_ > 0.25) {
            scene_->setPixelScale(box_.scale);
            resizedAt_ = -1;
        }
        const bool wantText = InputField::focused() != nullptr;
        if (wantText != (SDL_IsTextInputActive() == SDL_TRUE)) {
            if (wantText) SDL_StartTextInput();
            else SDL_StopTextInput();
        }
    }

    // Pacing: the logic frames due now on the fixed clock (at least one when the game owes a
    // pause). With none, it sleeps until the next is due: a display faster than the clock keeps
    // showing the latest frame meanwhile.
    int framesDue(bool owed) {
        int due = pacer_.due(display_->now());
        if (owed) due = std::max(due, 1);
        if (due == 0) display_->sleepUntil(pacer_.nextDueAt());
        return due;
    }

    // The logic frames due, the last of them drawn; false once the run is over.
    bool runFrames(int due) {
        bool running = true;
        for (int i = 0; i < due && running; ++i) {
            double dt = FramePacer::kFrame;
            if (replay_) {
                if (replayed_ == replay_->frames.size()) return endFrames(false);
                dt = replay_->frames[replayed_++].dt;
            }
            drawThisFrame_ = i + 1 == due;
            if (recordings_) recordings_->beforeFrame(dt);
            runStats_->frameBegins();
            engine().frame(dt);
            runStats_->frameEnds();
            if (recordings_) recordings_->afterFrame();
            if (replay_) checkReplay();
            ++logicFrames_;
            if (driveFrames_ && logicFrames_ >= *driveFrames_) running = false;
        }
        return endFrames(running);
    }

    bool endFrames(bool running) {
        drawThisFrame_ = false;
        return running;
    }

    void checkReplay() {
        const std::string differs = compareCheck(*replay_, nextCheck_, replayed_, engine());
        if (!differs.empty()) Log::warning("replay: " + differs);
    }

    void present(double workStart) {
        const double presentStart = display_->now();
        display_->present(renderer_->renderer());
        const double presented = display_->now();
        windowStats_.presented(presented, presentStart - workStart - drawSeconds_, drawSeconds_,
                               presented - presentStart);
        if (!announced_) {
            Log::info("window: first frame shown, " + secondsSinceStart() +
                      " after the program was loaded");
            announced_ = true;
        }
        if (trying_) tryPaths();
        if (!trying_ && !windowStats_.started()) {
            windowStats_.start(display_->now(), processCpuSeconds());
        }
    }

    // The drawing-path trial, one present at a time. A lost accelerated path leaves its GL
    // driver loaded (about 70 MB resident under Mesa's software driver, once per machine: the next
    // start recalls the choice): the window is made for OpenGL, so SDL holds the library while it
    // is open, and most of it is LLVM, which is linked never to unload. Its pages are the file's,
    // clean, and go back to the system whenever memory is short.
    void tryPaths() {
        if (auto next = trial_.presented(processCpuSeconds())) switchTo(*next);
        if (trial_.done()) {
            logChoice(trial_, *renderer_);
            memory_->remember(trial_.chosen(), unixSeconds());
            trying_ = false;
        }
    }

    void writeWindowDump(double now, double cpu) {
        writeDump(engine(), *options_.dump, stats(now, cpu));
    }

    nlohmann::json stats(double now, double cpu) const {
        nlohmann::json stats = runStats_->toJson();
        nlohmann::json& window = stats["window"] = windowStats_.toJson(now, cpu);
        window["renderer"] = renderer_->name();
        window["path"] = pathName(renderer_->path());
        if (trial_.done()) {
            window["trial_cpu_ms_a_frame"] = {{"accelerated", trial_.acceleratedMs()},
                                              {"software", trial_.softwareMs()}};
        }
        return stats;
    }

    const RunOptions options_;
    RunOptions run_;  // the options with a replay's seed and scratch store in place
    std::optional<uint64_t> driveFrames_;
    std::optional<Replay> replay_;
    std::optional<ScratchFolder> scratch_;
    std::unique_ptr<Session> session_;
    std::filesystem::path artDir_, atlasCache_;
    std::optional<DrawingPathMemory> memory_;
    Window window_;
    std::filesystem::path placementFile_;
    WindowPlacement placement_;  // the windowed place, kept while fullscreen
    bool rememberPlacement_ = false;
    bool framed_ = false;  // the frame has been measured once the window was shown
    std::optional<WindowRenderer> renderer_;
    DrawingPathTrial trial_;
    bool trying_ = false;
    SdlDisplay sdlDisplay_;
    WindowDisplay* display_ = nullptr;
    std::unique_ptr<SdlPointerInput> windowInput_ = std::make_unique<SdlPointerInput>();
    SdlPointerInput* pointer_ = nullptr;
    bool ownInput_ = false;
    std::optional<StageRecordings> recordings_;
    std::optional<SceneRenderer> scene_;
    Letterbox box_;
    bool drawThisFrame_ = false;
    double drawSeconds_ = 0;
    int prepareTexts_ = 0;
    size_t replayed_ = 0;
    size_t nextCheck_ = 0;
    std::optional<RunStats> runStats_;
    WindowStats windowStats_;
    FramePacer pacer_;
    uint64_t logicFrames_ = 0, shown_ = 0;
    double resizedAt_ = -1;
    bool away_ = false, announced_ = false;
};

WindowRun::WindowRun(const RunOptions& options, WindowDrive drive)
    : parts_(std::make_unique<Parts>(options, std::move(drive))) {}
WindowRun::~WindowRun() = default;
bool WindowRun::step() { return parts_->step(); }
int WindowRun::finish() { return parts_->finish(); }
SDL_Window* WindowRun::window() { return parts_->window(); }
Engine& WindowRun::engine() { return parts_->engine(); }
nlohmann::json WindowRun::stats() { return parts_->stats(); }
const Letterbox& WindowRun::letterbox() const { return parts_->letterbox(); }

bool openDisplay() {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "1");
    // The software path's surface goes straight to the display, not through yet another GL
    // texture (SDL's default where it finds a GL driver, however slow).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string why;
    if (noDisplayNamed()) {
        why = "DISPLAY is not set";
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
    } else if (invisibleDriverChosen()) {
        why = "SDL found only its invisible video driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (why.empty()) return true;
    std::cerr << "curvefire: no display (" << why << "); use --headless to run without a window\n";
    return false;
}

int runWindow(const RunOptions& options, WindowDrive drive) {
    if (!openDisplay()) return 2;
    return exitCodeOf([&] {
        WindowRun run(options, std::move(drive));
        while (run.step()) {
        }
        return run.finish();
    });
}

}  // namespace cf
