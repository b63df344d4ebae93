// A pre-rotated picture's frame is found from a cheap arctangent except near the middle between
// two frames: it must be the frame the exact angle rounds to, for any rotation at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/render/atlas.h"
#include "platform/render/heading.h"

namespace cf {
namespace {

TEST(Heading, FrameIsTheOneTheExactAngleRoundsTo) {
    const Atlas atlas;  // rotated() needs only the frames, which lie side by side
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int frames : {2, 3, 16, 64, 360, 1000}) {
        std::vector<AtlasSprite> pictures(static_cast<size_t>(frames));
        for (int k = 0; k < frames; ++k) {
            pictures[k].frames = frames;
            pictures[k].frame = k;
        }
        int checked = 0;
        auto check = [&](const Quat& q) {
            const AtlasSprite* exact = atlas.rotated(pictures[0], headingDegrees(q));
            ASSERT_EQ(headingFrame(q, frames), exact - pictures.data())
                << frames << " frames, q = (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z
                << "), exactly " << headingDegrees(q) << " degrees";
            ++checked;
        };
        // On, beside and about the margin from every middle between two frames, all round and
        // beyond, with each component of the rotation moved to its neighbouring floats.
        for (int k = -frames - 1; k <= frames; ++k) {
            const double middle = (k + 0.5) * 360.0 / frames;
            for (double off : {0.0, 1e-5, 1e-3, 0.0099, 0.0101, 0.011, 0.05, 0.3}) {
                for (double sign : {1.0, -1.0}) {
                    const Quat q = quatFromZ(static_cast<float>(middle + sign * off));
                    check(q);
                    for (float to : {-inf, inf}) {
                        check(Quat(std::nextafter(q.w, to), q.x, q.y, q.z));
                        check(Quat(q.w, q.x, q.y, std::nextafter(q.z, to)));
                    }
                }
            }
        }
        // Any rotation in space, not of unit length either.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> c(-2, 2);
        for (int i = 0; i < 20000; ++i) check(Quat(c(rng), c(rng), c(rng), c(rng)));
        // No turn, half a turn, nothing, numbers too small or too large to square, and no number.
        for (const Quat& q :
             {Quat(1, 0, 0, 0), Quat(-1, 0, 0, 0), Quat(0, 0, 0, 1), Quat(0, 0, 1, 0),
              Quat(0, 0, 0, 0), Quat(1, 0, 0, 1e-30f), Quat(1e-30f, 0, 0, -1e-30f),
              Quat(1e20f, 0, 0, 1e20f), Quat(1, 1e20f, 0, 0), Quat(inf, 0, 0, 1),
              Quat(1, 0, 0, inf), Quat(nan, 0, 0, 1), Quat(1, nan, 0, 0)}) {
            check(q);
        }
        EXPECT_GT(checked, 20000) << frames << " frames";
    }
}

}  // namespace
}  // namespace cf
