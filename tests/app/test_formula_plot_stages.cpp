// The stage select's plot against the bullets themselves: a curtain plotted at the moment its
// first bullets reach the bottom is where the real stage's bullets are at that moment, with the
// same constants, the same orientation and the same phase.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/binary_run.h"
#include "app/stage_prefabs.h"
#include "bullets/bullet_move.h"
#include "game_support.h"
#include "patterns/formula_plot.h"
#include "patterns/sine.h"

namespace cf {
namespace {

class PlotAgainstBullets : public testing::BinaryRun<testing::GameTest> {
protected:
    PlotAgainstBullets() {
        engine.reset();
        GlobalRegistry::instance().resetAll();
        engine = std::make_unique<Engine>(Engine::Options{CURVEFIRE_ASSET_DIR, {500, 888}});
        engine->setStore(store.get());
    }
};

float distanceToLine(const std::vector<Vec2>& line, Vec2 p) {
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a = line[i], b = line[i + 1];
        if (std::isnan(a.x) || std::isnan(b.x)) continue;
        const Vec2 ab = b - a;
        const float u =
            glm::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
        best = std::min(best, glm::length(a + u * ab - p));
    }
    return best;
}

// The curtain (0) and the wall (7, its first kind): the falling bullets and the plot.
TEST_F(PlotAgainstBullets, ACurtainIsWhereItsBulletsAre) {
    for (int stage : {0, 7}) {
        SCOPED_TRACE(stage);
        const GameObject* t = engine->loader().prefab(testing::stagePrefabName(stage));
        const GameObject* bullet = t->getComponent<SinWave>()
                                       ? t->getComponent<SinWave>()->bullet
                                       : t->getComponent<SinWall>()->bullet[0];
        const float fall = bullet->getComponent<BulletMove>()->speed[0];
        const std::vector<Vec2> plot = CurvePlot::curveOf(t, 2, 5, 720);
        const int frame = static_cast<int>(std::lround(60 * (4.9f + 5) / fall));
        const nlohmann::json d =
            runDump("--scene ViewModeStage --view --stage " + std::to_string(stage) + " --frames " +
                    std::to_string(frame));
        int checked = 0;
        for (const nlohmann::json& o : d["objects"]) {
            const std::string name = o["name"];
            if (!o["active"] || name.rfind(bullet->name, 0) != 0) continue;
            const Vec2 p{o["position"][0].get<float>(), o["position"][1].get<float>()};
            if (p.y < -4.9f || p.y > 4.9f) continue;
            EXPECT_LT(distanceToLine(plot, p), 0.15f) << name << " at " << p.x << ", " << p.y;
            ++checked;
        }
        EXPECT_GE(checked, 20);
    }
}

}  // namespace
}  // namespace cf
