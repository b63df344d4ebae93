/*
 * Runs the game for a set number of frames without a window, or plays a replay, and writes the
 * requested outputs after the last frame. Input is built in layers: a script or the autopilot,
 * then the recorder's wrapper if the run is recorded, then the pointer router that the engine
 * polls. Listeners, the render hook and the recorder are set up before the first scene opens,
 * since they need its load or the state before it. Drawing happens in the render hook, while
 * tracing, timing and replay checks sit around each engine frame.
 */
#include "app/headless.h"

#include <SDL.h>
#include <SDL_image.h>

#include <iostream>
#include <new>
#include <sstream>

#include "app/autopilot.h"
#include "app/replay.h"
#include "app/run_stats.h"
#include "app/startup.h"
#include "platform/core/engine.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/ui/pointer_router.h"
#include "platform/render/scene_renderer.h"

namespace cf {

namespace {

// Kept in memory and written whole at the end, as every output is.
class Tracer {
public:
    Tracer(std::filesystem::path file, std::vector<std::string> names)
        : file_(std::move(file)), names_(std::move(names)) {
        out_ << "frame,time,name,x,y,z\n";
    }
    void write() const { writeOutput("--trace", file_, out_.str()); }
    // Adds a row for each object whose name is on the list, so objects that share a name give
    // several rows in one frame.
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
    std::filesystem::path file_;
    std::ostringstream out_;
    std::vector<std::string> names_;
};

// The PNG of `surface` in memory, for an atomic write.
bool pngOf(SDL_Surface* surface, std::string& out) {
    // SDL_image writes to a stream, so this builds one whose callbacks append to the string that
    // data1 points at. The string must outlive the save call.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    out.clear();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    // Succeeds only where the position would stay at the end. With 100 bytes written, an offset of
    // 0 from the current position or the end gives 100, and so does 100 from the start; other
    // requests give -1.
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        const auto size =
            static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
        return (offset == 0 && whence != RW_SEEK_SET) || (whence == RW_SEEK_SET && offset == size)
                   ? size
                   : -1;  // the writer only appends
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // SDL expects the number of items written, not bytes, so the result is count although size *
    // count bytes are appended.
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(c->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    // The 1 hands the stream over to be closed after saving. That runs the close callback, which
    // frees it, so nothing is freed here.
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

// The window's drawing path into a 500 × 888 surface through SDL's software renderer: draws the
// screenshot's frame, or every frame when asked, and saves the screenshot.
class SoftwareView {
public:
    SoftwareView(Engine& engine, const std::filesystem::path& art,
                 std::optional<std::filesystem::path> file, uint64_t frame, bool everyFrame)
        : engine_(engine), file_(std::move(file)), frame_(frame), everyFrame_(everyFrame) {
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
    // Undone in reverse order of dependence: the listener captures this object, the scene renderer
    // draws with the SDL renderer, and the SDL renderer draws into the surface.
    ~SoftwareView() {
        engine_.removeSceneLoadedListener(prepareTexts_);
        scene_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    void onFrame(Engine& engine) {
        const bool shot = file_ && engine.frameCount() == frame_;
        if (!shot && !everyFrame_) return;
        scene_->draw(engine, {0, 0, kW, kH});
        // SDL may queue drawing commands; the flush puts the pixels into the surface before the
        // PNG is read from it.
        SDL_RenderFlush(renderer_);
        if (!shot) return;
        // A failure is kept as text instead of thrown, so the run goes on and save() reports it at
        // the end.
        if (!pngOf(surface_, png_)) {
            failed_ = "--screenshot: " + file_->string() + ": no PNG made (" + IMG_GetError() + ")";
            return;
        }
        saved_ = true;
        Log::info("screenshot: " + file_->string() + " (frame " + std::to_string(frame_) + ", " +
                  std::to_string(scene_->stats().geometryCalls) + " geometry calls)");
    }
    // Writes the screenshot taken, or throws OutputError.
    void save() const {
        // An encoding failure is reported first, since it also leaves saved_ false and would
        // otherwise read as a frame that never ran. Asking for frame 100 in a run of 60 frames
        // ends in the second error.
        if (!failed_.empty()) throw OutputError(failed_);
        if (file_ && !saved_)
            throw UsageError("--screenshot: frame " + std::to_string(frame_) + " never ran");
        if (file_) writeOutput("--screenshot", *file_, png_);
    }

private:
    static constexpr int kW = 500, kH = 888;
    Engine& engine_;
    // The listener's id, needed to remove it again.
    int prepareTexts_ = 0;
    std::optional<std::filesystem::path> file_;
    uint64_t frame_;
    bool everyFrame_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string failed_;
    std::string png_;
    bool saved_ = false;
};

// Plays a replay headless; with `options.verify` stops at the first check that differs.
int replayHeadless(const RunOptions& options) {
    const Replay replay = Replay::readFile(*options.replay);
    // Declared before the session so that it is destroyed after it: the session's run options are
    // made from this folder.
    const ScratchFolder scratch;
    std::unique_ptr<Session> session =
        startSession(replayRun(options, replay.seed, scratch), false, options.dataDir);
    Engine& engine = *session->engine;
    // Must come before openScene, so that the scene loads with the recorded seed, variables, store
    // and clock.
    prepareReplay(engine, replay);
    engine.setInputSource(
        std::make_unique<PointerRouter>(engine, std::make_unique<ReplayInput>(replay)));
    RunStats stats(engine);
    engine.openScene(replay.scene);
    size_t nextCheck = 0;
    for (size_t i = 0; i < replay.frames.size(); ++i) {
        stats.frameBegins();
        // Uses the recorded time step of each frame, not options.dt.
        engine.frame(replay.frames[i].dt);
        stats.frameEnds();
        // Frames count from 1 in a recording, hence i + 1. compareCheck moves nextCheck on by
        // itself and returns nothing for a frame without a check.
        const std::string differs = compareCheck(replay, nextCheck, i + 1, engine);
        if (differs.empty()) continue;
        const std::string message = options.replay->string() + ": " + differs;
        // When verifying, the first difference ends the run with exit code 1 and no dump is
        // written. Otherwise each difference is logged and the replay plays on.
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

// The work runs inside the function given to exitCodeOf, so errors thrown by setup, frames or
// outputs all surface in one place.
int runHeadless(const RunOptions& options) {
    // The same pixels on every machine: no GPU path, whatever the environment offers.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    return exitCodeOf([&] {
        // A replay brings its own scene, input and frame count, so the options for those below are
        // not consulted.
        if (options.replay) return replayHeadless(options);
        std::unique_ptr<Session> session = startSession(options, false);
        Engine& engine = *session->engine;
        std::unique_ptr<InputSource> input;
        Autopilot* bot = nullptr;
        // A script wins over the autopilot when both are given. With neither, input stays null,
        // and a recording wrapper then supplies an idle pointer.
        if (options.input) {
            input = ScriptedInput::fromFile(options.input->string(), engine.screenSize().y);
        } else if (options.bot) {
            auto pilot = std::make_unique<Autopilot>(
                engine, PilotSkill::asked(options.botSpeed, options.botReaction));
            // Ownership moves into the chain of inputs that the engine holds; this plain pointer
            // is kept only to read the pilot's figures for the dump.
            bot = pilot.get();
            input = std::move(pilot);
        }
        std::optional<ReplayRecorder> recorder;
        // The recorder copies the clock, variables and store when it is constructed, so it has to
        // exist before the first scene opens. Its wrapper goes inside the router, at the place
        // where ReplayInput sits during playback.
        if (options.record) {
            recorder.emplace(engine, options.seed, options.scene);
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
        // Without a chosen frame the last one is saved: frames count from 1, so that is the frame
        // count itself.
        if (options.screenshot || options.drawEveryFrame) {
            view.emplace(engine, engine.assetDir() / "art", options.screenshot,
                         options.atFrame.value_or(frames), options.drawEveryFrame);
            engine.setRenderHook([&] { view->onFrame(engine); });
        }
        RunStats stats(engine);

        // Comes after the view is made, so its listener also prepares the texts of the first
        // scene.
        openFirstScene(engine, options);
        for (uint64_t i = 0; i < frames; ++i) {
            // The time step is handed over before the frame polls its input, and the check is
            // taken after the frame has changed the state.
            if (recorder) recorder->beforeFrame(options.dt);
            stats.frameBegins();
            engine.frame(options.dt);
            stats.frameEnds();
            if (recorder) recorder->afterFrame();
            if (tracer) tracer->record(engine);
        }
        // The hook refers to the local view, which is destroyed before the session that owns the
        // engine.
        engine.setRenderHook(nullptr);
        // Outputs are written one after another, and a throw skips the rest: if the screenshot's
        // frame never ran, no trace, recording or dump is written.
        if (view) view->save();
        if (tracer) tracer->write();
        if (recorder) writeOutput("--record", *options.record, recorder->replay().toText());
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
    });
}

}  // namespace cf
