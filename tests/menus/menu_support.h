#pragma once
// What the menu tests share: taps and drags through the engine's router (as the window delivers
// them), empty target scenes to load, and the fade every scene button needs.

#include <memory>
#include <string>
#include <vector>

#include "game_support.h"
#include "platform/core/input.h"
#include "platform/ui/pointer_router.h"

namespace cf::testing {

// A scene's fade: clear, parked off screen, four frames to dark at 0.25 a frame.
inline const char* kFade = R"({"name": "Fade",
    "rect": {"anchor": [0.5, 0.5], "position": [0, 2000], "size": [760, 1320]},
    "components": [{"type": "Image", "color": [0, 0, 0, 0]},
                   {"type": "SceneMoveEffect", "fadeSpeed": 0.25}],
    "children": [{"name": "Loading", "active": false}]})";

class MenuTest : public GameTest {
protected:
    using Events = std::vector<ScriptedInput::Event>;

    // Pointer events in the file's pixels (origin top left), frame by frame.
    void script(Events events) {
        engine->setInputSource(std::make_unique<PointerRouter>(
            *engine, std::make_unique<ScriptedInput>(std::move(events), 888.0f)));
    }
    static Events tap(uint64_t frame, Vec2 at) {
        return {{frame, at, true}, {frame + 1, at, false}};
    }
    // A click whose press and release both land in one frame.
    static Events quickTap(uint64_t frame, Vec2 at) {
        return {{frame, at, true}, {frame, at, false}};
    }
    static Events join(std::vector<Events> parts) {
        Events all;
        for (Events& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    void emptyScene(const std::string& name) {
        writeAsset("scenes/" + name + ".json", R"({"name": ")" + name + R"(", "objects": []})");
    }
    // Frames until the active scene changes (at most limit); the count run.
    int framesUntilSceneChange(int limit, double dt = 0.02) {
        const std::string before = engine->activeSceneName();
        for (int i = 1; i <= limit; ++i) {
            engine->frame(dt);
            if (engine->activeSceneName() != before) return i;
        }
        return -1;
    }
};

}  // namespace cf::testing
