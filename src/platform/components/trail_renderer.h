#pragma once
// A fading strip behind a moving object. It keeps the object's world positions of the last
// `time` seconds (game time); setting `time` to 0 wipes what was drawn, so a reused object does
// not show a streak from where it was parked.

#include <deque>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class TrailRenderer : public Behaviour {
public:
    float time = 0.3f;         // seconds of path kept
    float startWidth = 0.12f;  // world units at the object
    float endWidth = 0.0f;     // at the oldest point
    Color startColor{1, 1, 1, 0.8f};
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.05f;
    int sortingOrder = 0;

    struct Point {
        Vec3 position;
        double at;  // game time when recorded
    };

    static void declare(Declare<TrailRenderer>& d);
    void validate(Validator& v) const;

    void setTime(float seconds);
    void clear() { points_.clear(); }
    void onEnable() override;
    void lateUpdate();
    // Oldest first; the object's current position is the head and is not among them.
    const std::deque<Point>& points() const { return points_; }

private:
    std::deque<Point> points_;
};

}  // namespace cf
