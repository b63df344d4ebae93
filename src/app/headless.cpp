/*
 * Runs the game for a set number of frames without a window, either from a replay or from a fresh
 * session with scripted, autopilot or no input. Input, tracing, drawing and recording are all
 * attached before the first scene opens, and results are written after the last frame. The exit
 * code is 0 for success, 1 for a replay that fails verification and 2 for a run stopped by a
 * runtime error.
 */
#include "app/headless.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iostream>

#include "app/autopilot.h"
#include "app/replay.h"
#include "app/run_stats.h"
#include "app/startup.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/ui/pointer_router.h"
#include "platform/render/scene_renderer.h"

namespace cf {

namespace {

// Writes one CSV row per frame for each object whose name was asked for. Objects that share a name
// each get a row, and a name that matches nothing in a frame gets none.
class Tracer {
public:
    Tracer(const std::filesystem::path& file, std::vector<std::string> names)
        : out_(file), names_(std::move(names)) {
        // The file is opened and tested before any frame runs, so a bad path does not cost a whole
        // run.
        if (!out_) throw UsageError("--trace: cannot write " + file.string());
        out_ << "frame,time,name,x,y,z\n";
    }
    void record(Engine& engine) {
        for (GameObject* o : engine.allObjects()) {
            if (std::find(names_.begin(), names_.end(), std::string_view(o->name)) == names_.end())
                continue;
            Vec3 p = o->transform.position();
            out_ << engine.frameCount() << ',' << engine.time() << ',' << o->name << ',' << p.x
                 << ',' << p.y << ',' << p.z << '\n';
        }
    }

private:
    std::ofstream out_;
    std::vector<std::string> names_;
};

// The window's drawing path into a 500 × 888 surface through SDL's software renderer: draws the
// screenshot's frame, or every frame when asked, and saves the screenshot.
class SoftwareView {
public:
    SoftwareView(Engine& engine, const std::filesystem::path& art,
                 std::optional<std::filesystem::path> file, uint64_t frame, bool everyFrame)
        : engine_(engine), file_(std::move(file)), frame_(frame), everyFrame_(everyFrame) {
        // The surface comes first because the renderer draws straight into its pixels, which are
        // also what the PNG is saved from.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) throw std::runtime_error(std::string("drawing: ") + SDL_GetError());
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) throw std::runtime_error(std::string("drawing: ") + SDL_GetError());
        scene_ = std::make_unique<SceneRenderer>(renderer_, art);
        scene_->setTargetSurface(surface_);
        // As the window does: a scene's texts are made when it loads, not in the frame that
        // first shows them, so drawn runs count what a player's frames do.
        prepareTexts_ = engine_.addSceneLoadedListener([this](const std::string&) {
            scene_->prepareTexts(engine_, {0, 0, kW, kH});
        });
    }
    ~SoftwareView() {
        // Taken down in reverse order of use: the listener first, because it captures this object,
        // then the scene renderer, then the SDL renderer it draws with, and last the surface under
        // that.
        engine_.removeSceneLoadedListener(prepareTexts_);
        scene_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    void onFrame(Engine& engine) {
        const bool shot = file_ && engine.frameCount() == frame_;
        if (!shot && !everyFrame_) return;
        scene_->draw(engine, {0, 0, kW, kH});
        // SDL queues drawing commands, so without the flush the surface could be saved before they
        // have reached its pixels.
        SDL_RenderFlush(renderer_);
        if (!shot) return;
        if (IMG_SavePNG(surface_, file_->string().c_str()) != 0) {
            // A failed save is only noted here, inside the engine's render hook, and the run goes
            // on; check() raises it afterwards.
            failed_ = "--screenshot: cannot write " + file_->string() + ": " + IMG_GetError();
            return;
        }
        saved_ = true;
        Log::info("screenshot: " + file_->string() + " (frame " + std::to_string(frame_) + ", " +
                  std::to_string(scene_->stats().geometryCalls) + " geometry calls)");
    }
    // To be called once the last frame has run, since before that an unsaved screenshot may just
    // not be due yet.
    void check() const {
        if (!failed_.empty()) throw UsageError(failed_);
        if (file_ && !saved_)
            throw UsageError("--screenshot: frame " + std::to_string(frame_) + " never ran");
    }

private:
    static constexpr int kW = 500, kH = 888;
    Engine& engine_;
    int prepareTexts_ = 0;
    std::optional<std::filesystem::path> file_;
    uint64_t frame_;
    bool everyFrame_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string failed_;
    bool saved_ = false;
};

// Plays a replay headless; with `options.verify` stops at the first check that differs.
int replayHeadless(const RunOptions& options) {
    const Replay replay = Replay::readFile(*options.replay);
    // Declared ahead of the session so that it is destroyed after it, and the folder object
    // outlives everything that uses the path.
    std::optional<ScratchFolder> scratch;
    RunOptions run = options;
    // The seed must be in place before startSession reads the options; the replay's value replaces
    // any --seed.
    run.seed = replay.seed;
    // Without --data-dir the replay works in a scratch folder, which keeps it apart from the
    // player's own data.
    if (!run.dataDir) {
        scratch.emplace();
        run.dataDir = scratch->path();
    }
    std::unique_ptr<Session> session = startSession(run, false);
    Engine& engine = *session->engine;
    prepareReplay(engine, replay);
    engine.setInputSource(
        std::make_unique<PointerRouter>(engine, std::make_unique<ReplayInput>(replay)));
    RunStats stats(engine);
    engine.openScene(replay.scene);
    size_t nextCheck = 0;
    for (size_t i = 0; i < replay.frames.size(); ++i) {
        stats.frameBegins();
        // Each frame gets the duration stored with it, so --dt has no effect on a replay.
        engine.frame(replay.frames[i].dt);
        stats.frameEnds();
        // i + 1 is the number of frames finished so far, so the first comparison is made for frame
        // 1.
        const std::string differs = compareCheck(replay, nextCheck, i + 1, engine);
        if (differs.empty()) continue;
        const std::string message = options.replay->string() + ": " + differs;
        // Verification ends at the first difference, before any dump is written. Plain playback
        // logs a warning, carries on and still returns 0.
        if (options.verify) {
            std::cerr << "curvefire: " << message << '\n';
            return 1;
        }
        Log::warning("replay: " + message);
    }
    if (options.dump) writeDump(engine, *options.dump, stats.toJson());
    if (options.verify) {
        std::cout << options.replay->string() << ": " << replay.frames.size() << " frames, "
                  << replay.checks.size() << " check values, all match\n";
    }
    return 0;
}

}  // namespace

int runHeadless(const RunOptions& options) {
    // The same pixels on every machine: no GPU path, whatever the environment offers.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    try {
        if (options.replay) return replayHeadless(options);
        std::unique_ptr<Session> session = startSession(options, false);
        Engine& engine = *session->engine;
        std::unique_ptr<InputSource> input;
        Autopilot* bot = nullptr;
        if (options.input) {
            input = ScriptedInput::fromFile(options.input->string(), engine.screenSize().y);
        } else if (options.bot) {
            PilotSkill skill;
            if (options.botSpeed) skill.speed = *options.botSpeed;
            if (options.botReaction) skill.reactionFrames = *options.botReaction;
            auto pilot = std::make_unique<Autopilot>(engine, skill);
            // A borrowed pointer for the statistics at the end: ownership moves into the input
            // chain handed to the engine, so it holds only while the engine keeps that source.
            bot = pilot.get();
            input = std::move(pilot);
        }
        std::optional<ReplayRecorder> recorder;
        if (options.record) {
            recorder.emplace(engine, options.seed, options.scene);
            // The recorder wraps the raw input and sits inside the router added below, so it takes
            // in pointer states from before the router handles them. Playback puts its replay
            // input at the same place.
            auto recording = std::make_unique<RecordingInput>(std::move(input));
            recording->setRecorder(&*recorder);
            input = std::move(recording);
        }
        // Scripted taps reach buttons as the window's do.
        engine.setInputSource(std::make_unique<PointerRouter>(engine, std::move(input)));
        std::optional<Tracer> tracer;
        if (options.trace) tracer.emplace(*options.trace, options.traceObjects);
        uint64_t frames = options.frameCount();
        std::optional<SoftwareView> view;
        if (options.screenshot || options.drawEveryFrame) {
            // Without --at-frame the last frame is the one to save, so its number is the frame
            // count itself.
            view.emplace(engine, engine.assetDir() / "art", options.screenshot,
                         options.atFrame.value_or(frames), options.drawEveryFrame);
            engine.setRenderHook([&] { view->onFrame(engine); });
        }
        RunStats stats(engine);

        // Comes after the view is built, whose listener prepares the texts of this first scene as
        // it loads.
        openFirstScene(engine, options);
        for (uint64_t i = 0; i < frames; ++i) {
            if (recorder) recorder->beforeFrame(options.dt);
            // The statistics bracket only engine.frame(), so recording and tracing stay outside
            // the measurement.
            stats.frameBegins();
            engine.frame(options.dt);
            stats.frameEnds();
            if (recorder) recorder->afterFrame();
            if (tracer) tracer->record(engine);
        }
        // The hook refers to the local view, which is destroyed before the engine, so it is taken
        // off first.
        engine.setRenderHook(nullptr);
        // Throws when the screenshot failed, and then neither the replay nor the dump is written.
        if (view) view->check();
        if (recorder) recorder->replay().writeFile(*options.record);
        if (options.dump) {
            Json extra = stats.toJson();
            if (bot) {
                extra["bot"] = {{"minClearance", bot->minimumClearance()},
                                {"closeSeconds", bot->closeSeconds()},
                                {"hitTimes", bot->hitTimes()}};
            }
            writeDump(engine, *options.dump, extra);
        }
        return 0;
    } catch (const std::runtime_error& e) {
        // Bad flags, data files, input scripts and replays all end here with their own message.
        std::cerr << "curvefire: " << e.what() << '\n';
    }
    // Reached only from the handler above. The value differs from the 1 of a failed verification,
    // so a script can tell a mismatch from a file that could not be read.
    return 2;
}

}  // namespace cf
