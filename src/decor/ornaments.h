#pragma once
// Ornaments that move by themselves: an object that spins about three axes while it grows in, an
// interface element that turns steadily (the mark on a button that waits), and an object that
// flutters along a closed curve.

#include <vector>

#include "platform/base/math.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
struct RectTransform;

class RandomRotateXYZ : public Behaviour {
public:
    int torque = 2;  // the spin rates are drawn from 1 to torque − 1; at least 2

    static void declare(Declare<RandomRotateXYZ>& d);
    void validate(Validator& v) const;
    void start() override;
    void fixedUpdate();

private:
    std::vector<float> xyz = std::vector<float>(3, 0.0f);
    Vec3 vec{0, 0, 0};
    float StartTime = 0;
};

class SimpleRotate : public Behaviour {
public:
    float speed = 0.3f;  // degrees per physics step, counter-clockwise

    static void declare(Declare<SimpleRotate>& d);
    void start() override;
    void fixedUpdate();

private:
    RectTransform* RT = nullptr;
};

class wingDrop : public Behaviour {
public:
    float speed = 1;  // time scale of the curve

    static void declare(Declare<wingDrop>& d);
    void start() override;
    void update();

    // The closed curve at scaled time tau, inside x ∈ [−2.5, 2.5], y ∈ [−3.75, 3.75].
    static Vec3 curve(float tau);

private:
    float time = 0;
    float startTime = 0;
};

}  // namespace cf
