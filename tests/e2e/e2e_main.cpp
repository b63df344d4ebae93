// The game's window runner with two test-only behaviours, for the end-to-end test under Xvfb:
// a draggable object that follows the pointer in world units, and a button target that rewrites a
// text. Each writes a log line when it acts, which the test script waits for; so does every
// change of scene.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/window_runner.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/base/log.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"

namespace cf {
namespace {

class DragProbe : public Behaviour {
public:
    float grabRadius = 0.6f;
    static void declare(Declare<DragProbe>& d) {
        d.field("grabRadius", &DragProbe::grabRadius, tuning::kLength);
    }

    void update() {
        Camera* cam = Camera::main();
        if (!cam) return;
        const PointerState& p = Input::pointer();
        Vec3 world = cam->screenToWorldPoint({p.position.x, p.position.y, 0});
        if (p.wentDown) {
            Vec3 d = world - transform().position();
            dragging_ = d.x * d.x + d.y * d.y <= grabRadius * grabRadius;
            last_ = world;
            if (dragging_) Log::info("e2e: grabbed");
        }
        // Moves follow held frames; the test lets go only after the last one has been seen.
        if (dragging_ && p.held) {
            Vec3 pos = transform().position();
            Vec3 to{pos.x + world.x - last_.x, pos.y + world.y - last_.y, pos.z};
            transform().setPosition(to);
            if (world.x != last_.x || world.y != last_.y) {
                // Where the pointer stands, so the test releases only after the last move.
                char line[96];
                std::snprintf(line, sizeof line, "e2e: pointer at %.0f %.0f", p.position.x,
                              p.position.y);
                Log::info(line);
            }
            last_ = world;
        }
        if (dragging_ && p.released) {
            dragging_ = false;
            Vec3 at = transform().position();
            char line[96];
            std::snprintf(line, sizeof line, "e2e: dragged to %.4f %.4f", at.x, at.y);
            Log::info(line);
        }
    }

private:
    bool dragging_ = false;
    Vec3 last_{0, 0, 0};
};

class TextProbe : public Behaviour {
public:
    GameObject* target = nullptr;
    static void declare(Declare<TextProbe>& d) {
        d.field("target", &TextProbe::target).method("setText", &TextProbe::setText);
    }
    void setText(int n) {
        Text* t = target ? target->getComponent<Text>() : nullptr;
        if (!t) return;
        t->text = "pressed " + std::to_string(n);
        Log::info("e2e: text is now " + t->text);
    }
};

}  // namespace
}  // namespace cf

int main(int argc, char** argv) {
    cf::TypeRegistry::instance().add<cf::DragProbe>("DragProbe");
    cf::TypeRegistry::instance().add<cf::TextProbe>("TextProbe");
    std::string shown;
    cf::Engine::addFrameStartHook([&shown] {
        const std::string& now = cf::Engine::current().activeSceneName();
        if (now != shown) cf::Log::info("e2e: scene " + now);
        shown = now;
    });
    try {
        return cf::runWindow(cf::parseCommandLine({argv + 1, argv + argc}));
    } catch (const cf::UsageError& e) {
        std::cerr << "curvefire_e2e: " << e.what() << '\n';
        return 2;
    }
}
