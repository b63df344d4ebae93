#pragma once
// The shipped game in the test's own process, started as `curvefire --headless` starts it, with
// each tap or drag given once the game has reached the state it needs: a change of timing
// anywhere in the flow moves no later tap.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_line.h"
#include "app/dump.h"
#include "app/startup.h"
#include "platform/base/log.h"
#include "platform/base/store.h"
#include "platform/core/declare.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/ui/pointer_router.h"

namespace cf::testing {

// Screen pixels of the 500 × 888 screen, origin top left, as input scripts have them.
struct ScreenPoint {
    int x, y;
};

class Playthrough {
public:
    // A launch on `dataDir` as it is: the process-wide variables at their launch values.
    explicit Playthrough(const std::filesystem::path& dataDir) : Playthrough(launchOn(dataDir)) {}
    // The same with the command line's other choices (scene, stage, view, stored keys).
    Playthrough(const std::filesystem::path& dataDir, RunOptions options)
        : Playthrough(withData(std::move(options), dataDir)) {}
    // A launch as the flags say, on the data folder they name (which must be given); the cache
    // folder inside it.
    explicit Playthrough(const RunOptions& options) {
        // What the game caches stays in the test's data folder, and goes with it.
        ::setenv("XDG_CACHE_HOME", (*options.dataDir / ".cache").c_str(), 1);
        GlobalRegistry::instance().resetAll();
        Log::setEchoToStderr(false);
        Log::clearLines();
        session_ = startSession(options, false);
        auto input = std::make_unique<ScriptedInput>(std::vector<ScriptedInput::Event>{},
                                                     engine().screenSize().y);
        input_ = input.get();
        engine().setInputSource(std::make_unique<PointerRouter>(engine(), std::move(input)));
        engine().addSceneLoadedListener([this](const std::string&) { ++loads_; });
        openFirstScene(engine(), options);
    }

    Engine& engine() { return *session_->engine; }

    // Runs frames until `ready` holds, at most `limit` of them.
    ::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& ready,
                                       int limit = 3000) {
        for (int i = 0; i < limit && !ready(); ++i) step();
        if (ready()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << what << " was not reached in " << limit << " frames (now frame "
               << engine().frameCount() << ", scene " << engine().activeSceneName() << ")";
    }
    // Runs frames until a scene of that name is loaded anew (a stage retried is one) and has run
    // its first frame.
    ::testing::AssertionResult waitForScene(const std::string& name, int limit = 3000) {
        const int before = loads_;
        ::testing::AssertionResult r =
            waitFor("the scene " + name, loadedSince(before, name), limit);
        if (r) step();
        return r;
    }
    // The same, tapping every 12 frames (enough to complete and pass a line of a story).
    ::testing::AssertionResult tapUntilScene(const std::string& name, ScreenPoint at,
                                             int taps = 100) {
        const int before = loads_;
        const std::function<bool()> ready = loadedSince(before, name);
        for (int i = 0; i < taps && !ready(); ++i) {
            tap(at);
            for (int f = 0; f < 9 && !ready(); ++f) step();
        }
        if (!ready()) {
            return ::testing::AssertionFailure()
                   << "the scene " << name << " was not reached in " << taps << " taps";
        }
        step();
        return ::testing::AssertionSuccess();
    }
    // Down on the next frame, up two frames later; the frames run.
    void tap(ScreenPoint at) {
        add(1, at, true);
        add(3, at, false);
        frames(3);
    }
    // Held from `from` to `to` in `steps` frames, let go on the next; the frames run.
    void drag(ScreenPoint from, ScreenPoint to, int steps) {
        for (int i = 0; i <= steps; ++i) {
            add(1 + i, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                true);
        }
        add(steps + 2, to, false);
        frames(steps + 2);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) step();
    }
    // A key pressed on the next frame (or let go); the frame runs.
    void key(Key k, bool down) {
        queueKey(k, down);
        step();
    }
    // The same without running the frame, so that several keys change in one.
    void queueKey(Key k, bool down) {
        using Kind = ScriptedInput::KeyEvent::Kind;
        input_->add(ScriptedInput::KeyEvent{
            engine().frameCount() + 1, down ? Kind::Down : Kind::Up, k, {0, 0}});
    }
    // Down on the next frame, up on the one after; the frames run.
    void press(Key k) {
        key(k, true);
        key(k, false);
    }
    // Tab until the keys' focus is on the object at `path`, as a player watching the ring would.
    ::testing::AssertionResult tabTo(const std::string& path, int limit = 30) {
        for (int i = 0; i < limit; ++i) {
            const Behaviour* f = KeyFocus::focused();
            const GameObject* o = session_->engine->find(path);
            if (f && o && &f->gameObject() == o) return ::testing::AssertionSuccess();
            press(Key::Tab);
        }
        return ::testing::AssertionFailure()
               << "no focus on " << path << " in " << limit << " presses of Tab";
    }

    // What the state reads, as the dump has it.
    const std::string& scene() const { return session_->engine->activeSceneName(); }
    bool active(const std::string& path) const {
        const GameObject* o = session_->engine->find(path);
        return o && o->activeInHierarchy();
    }
    nlohmann::json global(const std::string& name) const {
        const GlobalRegistry::Global* g = GlobalRegistry::instance().find(name);
        return g ? g->get() : nullptr;
    }
    // The stored value, -100 when the key is not stored.
    int stored(const std::string& key) const {
        return session_->store->hasKey(key) ? session_->store->getInt(key, 0) : -100;
    }
    // A declared field of the object's first component of that type; null when there is none.
    nlohmann::json field(const std::string& path, const std::string& type,
                         const std::string& name) const {
        const GameObject* o = session_->engine->find(path);
        if (!o) return nullptr;
        const nlohmann::json dump = dumpObject(*o);
        for (const nlohmann::json& c : dump["components"]) {
            if (c["type"] == type) return c["fields"][name];
        }
        return nullptr;
    }

private:
    static RunOptions launchOn(const std::filesystem::path& dataDir) {
        return withData({}, dataDir);
    }
    static RunOptions withData(RunOptions options, const std::filesystem::path& dataDir) {
        options.headless = true;
        options.dataDir = dataDir;
        return options;
    }
    std::function<bool()> loadedSince(int loads, const std::string& name) const {
        return [this, loads, name] { return loads_ > loads && scene() == name; };
    }
    void step() { engine().frame(1.0 / 60); }
    // An event `ahead` frames after the current one.
    void add(uint64_t ahead, ScreenPoint at, bool down) {
        input_->add({engine().frameCount() + ahead,
                     {static_cast<float>(at.x), static_cast<float>(at.y)},
                     down});
    }

    std::unique_ptr<Session> session_;
    ScriptedInput* input_ = nullptr;
    int loads_ = 0;
};

}  // namespace cf::testing
