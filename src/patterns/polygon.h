#pragma once
// Polygon patterns: figures built from straight lines and circles, every bullet of a volley
// placed at once at its point of the figure. Growing squares (a root that turns at random and a
// follower half an interval behind), a triangle lattice swept by lasers along its three line
// directions, and chains of circles traced a bullet at a time.

#include <array>
#include <vector>

#include "patterns/pattern.h"
#include "platform/base/math.h"

namespace cf {

class SquareDnmk : public Pattern<SquareDnmk> {
public:
    GameObject* bullet = nullptr;
    float shotBlank = 0;
    int shotNum = 0;  // intervals per side; one more after every fifth volley
    bool isRoot = false;
    // Seconds before the first volley, so that a ship nobody touches yet is not hit at once.
    float firstWait = 0;

    static void declare(Declare<SquareDnmk>& d);
    void validate(Validator& v) const;
    Routine Shot();

private:
    void volley();

    std::array<Vec3, 5> corner{};
    std::array<Quat, 4> qua{};
};

class seisankakukeiDnmk : public Pattern<seisankakukeiDnmk> {
public:
    GameObject* bullet = nullptr;  // kind 0
    GameObject* laser = nullptr;   // kind 1
    float shotDelay = 0;
    float shotBlank = 0;
    float laserDelay = 0;
    float length = 0;  // side of the triangles; 0.2 less after every cycle

    // Each cycle's lattice is finer by this much, as long as the side stays above 0.
    static constexpr float kShrink = 0.2f;

    static void declare(Declare<seisankakukeiDnmk>& d);
    void validate(Validator& v) const;
    std::vector<GameObject*> templates() const { return {bullet, laser}; }
    void prepare();
    Routine Shot();

private:
    Vec3 toWorld(const Vec3& v) const;

    Vec3 syokiPosi{-5.75f, 5.75f, 0};
    std::array<Vec3, 3> laserPosis{};
    std::array<int, 3> angles{-90, -150, 150};
    int keisu = 0;
    float sqrt = 0;
    float squareSize = 11.5f;
};

class TriCir : public Pattern<TriCir> {
public:
    GameObject* bullet = nullptr;
    std::vector<float> radius;
    std::vector<float> angles;
    float shotBlank = 0;
    float shotDelay = 0;
    int speed = 0;  // degrees per step; one less after every cycle

    static void declare(Declare<TriCir>& d);
    void validate(Validator& v) const;
    void prepare();
    Routine Shot();
    void Circle(int n, int num);

private:
    float deg = 0;
    Enemy* enemy = nullptr;
};

}  // namespace cf
