#include "app/window_runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <new>
#include <iterator>
#include <sstream>
#include <optional>
#include <string_view>
#include <thread>

#include "app/drawing_path_memory.h"
#include "app/replay.h"
#include "app/run_stats.h"
#include "app/startup.h"
#include "app/window_renderer.h"
#include "app/window_stats.h"
#include "platform/base/file_writer.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/sdl_input.h"
#include "platform/render/atlas_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_router.h"

namespace cf {

namespace {

constexpr int kWidth = 500, kHeight = 888;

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
void openWindow(Window& w, bool mayAccelerate) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    auto open = [&](Uint32 extra) {
        return SDL_CreateWindow("Curvefire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                kHeight, flags | extra);
    };
    if (mayAccelerate) w.window = open(SDL_WINDOW_OPENGL);
    if (!w.window) w.window = open(0);
    if (!w.window) {
        throw std::runtime_error(std::string("the window cannot be opened: ") + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(w.window, kWidth / 4, kHeight / 4);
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

// The process's age, for the start-up time: the kernel's start time (in clock ticks since boot)
// against the boot clock now.
std::string secondsSinceStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');  // the command name may hold spaces
    std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    timespec boot{};
    if (!(fields >> ticks) || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return "?";
    const double age = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9 -
                       static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

int runWindow(const RunOptions& options, WindowDrive drive) {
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
    if (!why.empty()) {
        std::cerr << "curvefire: no display (" << why
                  << "); use --headless to run without a window\n";
        return 2;
    }
    try {
        // A replay plays on a scratch store from its own seed; it records nothing.
        std::optional<Replay> replay;
        std::optional<ScratchFolder> scratch;
        RunOptions run = options;
        if (options.replay) {
            replay = Replay::readFile(*options.replay);
            run = replayRun(options, replay->seed, scratch.emplace());
        }
        std::unique_ptr<Session> session =
            startSession(run, true, replay ? options.dataDir : std::nullopt);
        Engine& engine = *session->engine;
        if (replay) prepareReplay(engine, *replay);

        // Reading the atlas and opening the window (which loads the GL driver) are the two
        // longest steps before the first frame, and the first needs no window.
        const std::filesystem::path artDir = engine.assetDir() / "art";
        const std::filesystem::path atlasCache = userCacheFolder();
        std::future<PreparedAtlas> atlas =
            std::async(std::launch::async, [&] { return prepareAtlas(artDir, atlasCache, 1); });
        // Asked for neither path by name, the window times the two and keeps the cheaper, or
        // takes the one it timed on this machine before.
        const DrawingPathMemory memory(
            atlasCache.empty() ? atlasCache : atlasCache / "drawing-path.json",
            DrawingPathMemory::machineKey());
        std::string wanted = run.renderer;
        if (wanted == "auto") {
            if (std::optional<DrawingPath> known = memory.recall(unixSeconds())) {
                wanted = pathName(*known);
                Log::info(std::string("window: drawing path ") + pathName(*known) +
                          ", as timed on this machine before");
            }
        }
        Window w;
        openWindow(w, wanted != "software");
        WindowRenderer wr(w.window);
        openRenderer(wr, wanted);
        logRenderer(wr);
        DrawingPathTrial trial;
        bool trying = wanted == "auto";
        SdlDisplay sdlDisplay;
        WindowDisplay& display = drive.display ? *drive.display : sdlDisplay;

        // The window's own input; a scripted drive or a replay leaves it here, fed and unread.
        auto windowInput = std::make_unique<SdlPointerInput>();
        SdlPointerInput* pointer = windowInput.get();
        const bool ownInput = !drive.input && !replay;
        std::optional<StageRecordings> recordings;
        if (replay) {
            engine.setInputSource(
                std::make_unique<PointerRouter>(engine, std::make_unique<ReplayInput>(*replay)));
        } else if (drive.input) {
            engine.setInputSource(std::make_unique<PointerRouter>(engine, std::move(drive.input)));
        } else {
            auto tap = std::make_unique<RecordingInput>(std::move(windowInput));
            recordings.emplace(engine, session->dataDir, run.seed, *tap);
            engine.setInputSource(std::make_unique<PointerRouter>(engine, std::move(tap)));
            engine.setSceneEnteringHook(
                [&](const std::string& scene) { recordings->sceneEntering(scene); });
        }

        SceneRenderer scene(wr.renderer(), artDir, atlasCache, atlas.get());
        Letterbox box;
        auto layout = [&] {
            int dw = 0, dh = 0, ww = 0, wh = 0;
            SDL_GetRendererOutputSize(wr.renderer(), &dw, &dh);
            SDL_GetWindowSize(w.window, &ww, &wh);
            box = Letterbox::fit(dw, dh, engine.screenSize());
            pointer->setGeometry(box, ww, wh);
        };
        layout();
        scene.setPixelScale(box.scale);
        auto switchTo = [&](DrawingPath path) {
            scene.releaseRenderer();
            std::string error;
            if (!wr.open(path, error)) {
                Log::warning(std::string("window: no ") + pathName(path) + " renderer (" + error +
                             ")");
                const DrawingPath other = path == DrawingPath::Software ? DrawingPath::Accelerated
                                                                        : DrawingPath::Software;
                if (!wr.open(other, error)) throw std::runtime_error("no renderer: " + error);
                // A system without an accelerated renderer need not look for one every start.
                if (other == DrawingPath::Software) {
                    memory.remember(DrawingPath::Software, unixSeconds());
                }
                trying = false;
            }
            scene.useRenderer(wr.renderer());
            layout();
            // The texts went with the old renderer.
            scene.prepareTexts(engine, box.viewport);
            logRenderer(wr);
        };
        // Drawing is step 7 of the logic frame that is shown; the frames a present catches up
        // on are not drawn.
        double drawSeconds = 0;
        std::function<void()> draw = [&] {
            const double start = display.now();
            // The window's surface is made anew after a resize.
            scene.setTargetSurface(wr.targetSurface());
            scene.draw(engine, {box.viewport.x, box.viewport.y, box.viewport.w, box.viewport.h});
            // SDL defers drawing until the present; done here, the present is only the present.
            SDL_RenderFlush(wr.renderer());
            drawSeconds += display.now() - start;
        };
        // A scene's texts, those of views it opens later included, are rendered as it loads.
        const int prepareTexts = engine.addSceneLoadedListener(
            [&](const std::string&) { scene.prepareTexts(engine, box.viewport); });

        if (replay) {
            engine.openScene(replay->scene);
        } else {
            openFirstScene(engine, options);
        }
        size_t replayed = 0;
        size_t nextCheck = 0;

        RunStats runStats(engine);
        WindowStats windowStats;
        FramePacer pacer;
        uint64_t logicFrames = 0, shown = 0;
        double resizedAt = -1;
        bool running = true, away = false, announced = false;
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT || isQuitKey(e)) running = false;
                if (e.type == SDL_WINDOWEVENT) {
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            layout();
                            resizedAt = engine.realtimeSinceStartup();
                            trial.interrupted();
                            break;
                        case SDL_WINDOWEVENT_HIDDEN:
                        case SDL_WINDOWEVENT_MINIMIZED:
                            away = true;
                            trial.interrupted();
                            windowStats.paused();
                            break;
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_EXPOSED:
                            if (away) pacer.restart();  // no catching up on the time away
                            away = false;
                            break;
                        default:
                            break;
                    }
                }
                // Escape ends an edit before it pauses.
                if (!typeInto(e)) pointer->handle(e);
            }
            if (!running) break;
            // A hidden window runs no frames, once the game has heard that it went away.
            const bool owed = ownInput && pointer->pausePending();
            if (away && !owed) {
                SDL_WaitEventTimeout(nullptr, 250);
                continue;
            }
            // The pictures are re-rasterised for the new size once the resize has settled.
            if (resizedAt >= 0 && engine.realtimeSinceStartup() - resizedAt > 0.25) {
                scene.setPixelScale(box.scale);
                resizedAt = -1;
            }
            bool wantText = InputField::focused() != nullptr;
            if (wantText != (SDL_IsTextInputActive() == SDL_TRUE)) {
                if (wantText) SDL_StartTextInput();
                else SDL_StopTextInput();
            }

            int due = pacer.due(display.now());
            if (owed) due = std::max(due, 1);
            if (due == 0) {
                // A display faster than the clock keeps showing the latest frame meanwhile.
                display.sleepUntil(pacer.nextDueAt());
                continue;
            }
            const double workStart = display.now();
            drawSeconds = 0;
            for (int i = 0; i < due && running; ++i) {
                double dt = FramePacer::kFrame;
                if (replay) {
                    if (replayed == replay->frames.size()) {
                        running = false;
                        break;
                    }
                    dt = replay->frames[replayed++].dt;
                }
                engine.setRenderHook(i + 1 == due ? draw : nullptr);
                if (recordings) recordings->beforeFrame(dt);
                runStats.frameBegins();
                engine.frame(dt);
                runStats.frameEnds();
                if (recordings) recordings->afterFrame();
                if (replay) {
                    const std::string differs = compareCheck(*replay, nextCheck, replayed, engine);
                    if (!differs.empty()) Log::warning("replay: " + differs);
                }
                ++logicFrames;
                if (drive.frames && logicFrames >= *drive.frames) running = false;
            }
            engine.setRenderHook(nullptr);
            if (!running) break;
            const double presentStart = display.now();
            display.present(wr.renderer());
            const double presented = display.now();
            windowStats.presented(presented, presentStart - workStart - drawSeconds, drawSeconds,
                                  presented - presentStart);
            if (!announced) {
                Log::info("window: first frame shown, " + secondsSinceStart() +
                          " after the process started");
                announced = true;
            }
            if (trying) {
                if (auto next = trial.presented(processCpuSeconds())) switchTo(*next);
                if (trial.done()) {
                    logChoice(trial, wr);
                    memory.remember(trial.chosen(), unixSeconds());
                    trying = false;
                }
            }
            if (!trying && !windowStats.started()) {
                windowStats.start(display.now(), processCpuSeconds());
            }
            if (run.closeAfter && ++shown >= *run.closeAfter) running = false;
        }
        engine.setRenderHook(nullptr);
        engine.setSceneEnteringHook(nullptr);
        engine.removeSceneLoadedListener(prepareTexts);
        if (recordings) recordings->finish();
        if (replay) Log::info("replay: " + std::to_string(replayed) + " frames played");
        const double now = display.now(), cpu = processCpuSeconds();
        Log::info(windowStats.summary(now, cpu));
        // Everything saved was saved at once, whole; closing only has to stop cleanly.
        if (options.dump) {
            nlohmann::json stats = runStats.toJson();
            nlohmann::json& window = stats["window"] = windowStats.toJson(now, cpu);
            window["renderer"] = wr.name();
            window["path"] = pathName(wr.path());
            if (trial.done()) {
                window["trial_cpu_ms_a_frame"] = {{"accelerated", trial.acceleratedMs()},
                                                  {"software", trial.softwareMs()}};
            }
            writeDump(engine, *options.dump, stats);
        }
        Log::info("window closed");
        return 0;
    } catch (const OutputError& e) {
        std::cerr << "curvefire: " << e.what() << '\n';
        return 1;
    } catch (const std::runtime_error& e) {
        // Bad flags, data files and input scripts all end here with their own message.
        std::cerr << "curvefire: " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "curvefire: out of memory\n";
    }
    return 2;
}

}  // namespace cf
