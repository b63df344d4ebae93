// Angle conventions: z angles read back in [0, 360), up and right of a z rotation, the z-x-y
// Euler order of scene files, and world values through a parent chain.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/engine_support.h"
#include "platform/base/math.h"

namespace cf {
namespace {

// How far apart two angles are on the circle, in degrees.
float circularGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::fmin(d, 360.0f - d);
}

class ZAngles : public ::testing::TestWithParam<float> {};

TEST_P(ZAngles, ReadBackInZeroTo360) {
    const float a = GetParam();
    const float z = eulerZ(quatFromZ(a));
    EXPECT_GE(z, 0.0f);
    EXPECT_LT(z, 360.0f);
    EXPECT_LT(circularGap(z, a), 1e-3f) << "read " << z;
    // Whole angles in range come back as themselves (no 359.99998 for 0).
    if (a >= 0 && a < 360 && a == std::floor(a)) {
        EXPECT_NEAR(z, a, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZAngles,
                         ::testing::Values(0.0f, 1.0f, 45.0f, 90.0f, 135.5f, 180.0f, 270.0f, 359.0f,
                                           359.99f, 360.0f, 361.0f, 720.0f, -0.001f, -1.0f, -90.0f,
                                           -180.0f, -270.0f, -360.0f, -725.0f, 1e-4f));

TEST(Rounding, HalfAwayIsStdRoundBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    auto same = [](float v) {
        const float want = std::round(v), got = roundHalfAway(v);
        return std::memcmp(&want, &got, sizeof want) == 0;
    };
    int wrong = 0;
    // Every 1/256 of a pixel across and well beyond a screen, and each half with its neighbours.
    for (int i = -(1 << 20); i <= 1 << 20; ++i) wrong += !same(static_cast<float>(i) / 256);
    for (int i = -(1 << 13); i <= 1 << 13; ++i) {
        const float half = static_cast<float>(i) + 0.5f;
        for (float v : {std::nextafter(half, -inf), half, std::nextafter(half, inf)}) {
            wrong += !same(v);
        }
    }
    EXPECT_EQ(wrong, 0);
    // The sign of zero, the last floats with a fraction, whole ones beyond, and no number.
    for (float v : {0.0f, -0.0f, 0.49999997f, -0.49999997f, 1e-40f, -1e-40f, 8388607.5f,
                    -8388607.5f, 8388608.0f, -8388609.0f, 3e9f, -3e9f, inf, -inf}) {
        EXPECT_TRUE(same(v)) << v;
    }
    EXPECT_TRUE(std::isnan(roundHalfAway(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Angles, UpAndRightOfAZRotation) {
    Engine engine(Engine::Options{"/nonexistent", {500, 888}});
    GameObject* o = engine.createObject("o");
    for (float a : {0.0f, 30.0f, 90.0f, 150.0f, 180.0f, 225.0f, -60.0f, 359.0f}) {
        o->transform.setRotation(quatFromZ(a));
        const float r = a * kDegToRad;
        const Vec3 up = o->transform.up();
        const Vec3 right = o->transform.right();
        EXPECT_NEAR(up.x, -std::sin(r), 1e-5f) << a;
        EXPECT_NEAR(up.y, std::cos(r), 1e-5f) << a;
        EXPECT_NEAR(up.z, 0.0f, 1e-6f) << a;
        EXPECT_NEAR(right.x, std::cos(r), 1e-5f) << a;
        EXPECT_NEAR(right.y, std::sin(r), 1e-5f) << a;
    }
}

TEST(Angles, EulerRoundTrip) {
    const Vec3 cases[] = {{10, 20, 30}, {45, 300, 120}, {-30, 60, -90}, {80, 170, 10},
                          {0, 0, 250},  {0, 90, 0},     {350, 5, 355}};
    for (const Vec3& e : cases) {
        const Quat q = quatFromEuler(e);
        const Vec3 back = eulerAngles(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            EXPECT_LT(circularGap(back[i], e[i]), 1e-2f) << "(" << e.x << ", " << e.y << ", " << e.z
                                                         << ") axis " << i << " read " << back[i];
        }
        // The angles read back build the same rotation.
        const Quat again = quatFromEuler(back);
        EXPECT_NEAR(std::fabs(glm::dot(q, again)), 1.0f, 1e-5f);
    }
    // A pure z angle given as [0, 0, z] is the same rotation as the plain number.
    EXPECT_NEAR(std::fabs(glm::dot(quatFromEuler({0, 0, 77}), quatFromZ(77))), 1.0f, 1e-6f);
}

TEST(Angles, ZIsAppliedFirstThenXThenY) {
    // z 90 takes x to y; x 90 then takes y to z; y 90 then takes z to x.
    const Vec3 v = quatFromEuler({90, 90, 90}) * Vec3(1, 0, 0);
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    const Vec3 w = quatFromEuler({90, 0, 90}) * Vec3(1, 0, 0);
    EXPECT_NEAR(w.z, 1.0f, 1e-5f);
}

TEST(Transforms, WorldValuesGoThroughTheParentChain) {
    Engine engine(Engine::Options{"/nonexistent", {500, 888}});
    GameObject* parent = engine.createObject("parent");
    parent->transform.setLocalPosition({1, 2, 0});
    parent->transform.setLocalRotation(quatFromZ(90));
    parent->transform.setLocalScale({2, 2, 1});
    GameObject* child = engine.createObject("child", parent);
    child->transform.setLocalPosition({1, 0, 0});
    child->transform.setLocalRotation(quatFromZ(30));

    const Vec3 p = child->transform.position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(child->transform.angleZ(), 120.0f, 1e-3f);
    EXPECT_EQ(&child->transform.root(), &parent->transform);

    child->transform.setPosition({-3, 0, 0});
    const Vec3 local = child->transform.localPosition();
    EXPECT_NEAR(local.x, -1.0f, 1e-5f);  // (-4, -2) in the parent, unrotated and halved
    EXPECT_NEAR(local.y, 2.0f, 1e-5f);
    EXPECT_NEAR(child->transform.position().x, -3.0f, 1e-5f);

    // Re-parenting with the world position kept.
    child->setParent(nullptr, true);
    EXPECT_NEAR(child->transform.position().x, -3.0f, 1e-5f);
    EXPECT_NEAR(child->transform.angleZ(), 120.0f, 1e-3f);
}

// A pose moved into columns (seven floats a stride apart, as a chunk step keeps them) takes its
// values along, serves every transform operation from there, and comes back on request.
TEST(Transforms, PoseMovedIntoColumnsAndBack) {
    Engine engine(Engine::Options{"/nonexistent", {500, 888}});
    GameObject* parent = engine.createObject("parent");
    parent->transform.setLocalPosition({1, 2, 0});
    parent->transform.setLocalRotation(quatFromZ(90));
    GameObject* child = engine.createObject("child", parent);
    child->transform.setLocalPosition({1, 0, 3});
    child->transform.setLocalRotation(quatFromZ(30));

    constexpr uint32_t stride = 4;
    std::vector<float> columns(7 * stride, -1);
    child->transform.movePose(&columns[1], stride);
    EXPECT_FALSE(child->transform.hasOwnPose());
    EXPECT_EQ(columns[1], 1);
    EXPECT_EQ(columns[1 + 2 * stride], 3);
    EXPECT_EQ(columns[1 + 3 * stride], quatFromZ(30).w);
    EXPECT_EQ(columns[1 + 6 * stride], quatFromZ(30).z);
    EXPECT_EQ(columns[0], -1);  // the neighbouring rows are left alone
    EXPECT_EQ(columns[2], -1);

    columns[1 + stride] = 5;  // written by the chunk step
    EXPECT_EQ(child->transform.localPosition(), Vec3(1, 5, 3));
    EXPECT_NEAR(child->transform.position().x, -4.0f, 1e-5f);
    EXPECT_NEAR(child->transform.angleZ(), 120.0f, 1e-3f);
    child->transform.setPosition({0, 0, 0});
    EXPECT_NEAR(columns[1], -2.0f, 1e-5f);

    child->transform.movePose(nullptr, 1);
    EXPECT_TRUE(child->transform.hasOwnPose());
    columns.assign(columns.size(), 0);
    EXPECT_NEAR(child->transform.localPosition().x, -2.0f, 1e-5f);
    EXPECT_NEAR(child->transform.angleZ(), 120.0f, 1e-3f);
}

}  // namespace
}  // namespace cf
