#pragma once
// What the engine tests share: a fresh engine over a scratch asset folder, a log of reactions,
// and a probe behaviour that writes every reaction into that log.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/core/type_registry.h"
#include "platform/engine_fixture.h"

namespace cf::testing {

inline std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

// Called after every logged reaction, so a test can act from inside one (spawn, destroy, load).
inline std::function<void(Behaviour&, std::string_view)>& reactionHook() {
    static std::function<void(Behaviour&, std::string_view)> hook;
    return hook;
}

// Logs "object.X:reaction". Two instantiations give two types, so the tests see the order across
// types (tree order for awake/onEnable/start, registry order for the per-frame passes).
template <char Kind>
struct Probe : Behaviour {
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void fixedUpdate() { note("fixed"); }
    void update() { note("update"); }

    void note(std::string_view what) {
        events().push_back(std::string(gameObject().name) + "." + Kind + ":" + std::string(what));
        if (reactionHook()) reactionHook()(*this, what);
    }
};
using ProbeA = Probe<'A'>;
using ProbeB = Probe<'B'>;

inline void registerProbes() {
    TypeRegistry::instance().add<ProbeA>("ProbeA");
    TypeRegistry::instance().add<ProbeB>("ProbeB");
}

class EngineTest : public EngineFixture {
protected:
    EngineTest() {
        Log::setEchoToStderr(false);
        registerProbes();
        events().clear();
        reactionHook() = nullptr;
        startEngine();
    }
    ~EngineTest() override {
        engine.reset();
        reactionHook() = nullptr;
    }

    // Events logged since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events());
        return out;
    }

    void TearDown() override { freeTemplates(); }
};

using Events = std::vector<std::string>;

}  // namespace cf::testing
