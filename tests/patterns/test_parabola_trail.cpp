// The parabola emitter's trail at the end of a pass: the emitter jumps (to the left end, onto the
// point reflection, onto a fresh parabola) and its trail must not draw the jump across the screen.

#include <gtest/gtest.h>

#include "patterns/parabola.h"
#include "patterns/pattern_fixture.h"
#include "platform/components/trail_renderer.h"

namespace cf {
namespace {

class ParabolaTrail : public testing::PatternTest {
protected:
    ParabolaTrail() : PatternTest(kShipOutOfReach) {}
};

TEST_F(ParabolaTrail, IsWipedWhereverTheEmitterJumps) {
    struct Case {
        const char* what;
        int type;
        Vec3 choten;
        Vec3 chotenMin, chotenMax;  // type 2's fresh vertices: far below the first one
    };
    const Case cases[] = {
        {"restart from the left end", 0, {0, 2, 0}, {}, {}},
        {"back along the point reflection", 1, {1, 2, 0}, {}, {}},
        {"back along a fresh parabola", 2, {0, 3, 0}, {-1, -3, 0}, {1, -2, 0}},
    };
    for (const Case& c : cases) {
        enemyTemplate();
        addTo<TrailRenderer>(*pending)->time = 2;  // longer than a pass: the jump would stay
        auto* p = addTo<Parabola>(*pending);
        p->type = c.type;
        p->XRange = 3;
        p->speed = 0.25f;
        p->choten = c.choten;
        p->chotenMin = c.chotenMin;
        p->chotenMax = c.chotenMax;
        GameObject* e = spawn();
        const TrailRenderer* trail = e->getComponent<TrailRenderer>();
        int jumps = 0;
        int drawnAcross = -1;  // the first frame whose trail spans a jump
        Vec3 was = e->transform.position();
        for (int f = 0; f < 240; ++f) {
            frames(1);
            const Vec3 at = e->transform.position();
            // A step along the path is 0.25; each of these jumps is 3 or more.
            if (glm::length(at - was) > 1) ++jumps;
            was = at;
            Vec3 next = at;  // the strip runs from the emitter back to the oldest point
            const auto& points = trail->points();
            for (size_t i = points.size(); i-- > 0;) {
                if (glm::length(points[i].position - next) > 1 && drawnAcross < 0) drawnAcross = f;
                next = points[i].position;
            }
        }
        EXPECT_GE(jumps, 2) << c.what;
        EXPECT_EQ(drawnAcross, -1) << c.what << ": the trail drew the jump";
        engine->destroy(e);
        frames(1);
    }
}

}  // namespace
}  // namespace cf
