#include "platform/components/trail_renderer.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

namespace cf {

void TrailRenderer::declare(Declare<TrailRenderer>& d) {
    d.field("time", &TrailRenderer::time, tuning::kSeconds)
        // A band wider than the screen is drawn at no profit for every one of its segments.
        .field("startWidth", &TrailRenderer::startWidth, tuning::kLineWidth)
        .field("endWidth", &TrailRenderer::endWidth, tuning::kLineWidth)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance, tuning::kLength)
        .field("sortingOrder", &TrailRenderer::sortingOrder, tuning::kDrawOrder);
}

void TrailRenderer::validate(Validator& v) const {
    if (time < 0) v.error("time", "must be 0 or more");
    if (minVertexDistance < 0) v.error("minVertexDistance", "must be 0 or more");
}

void TrailRenderer::Points::push_back(const Point& p) {
    // Also true for a ring with no slots yet, so the modulo below never divides by zero.
    if (count_ == slots_.size()) {
        // Unrolled into a larger ring, oldest first.
        PooledVector<Point> grown;
        grown.reserve(slots_.empty() ? 16 : 2 * slots_.size());
        for (const Point& q : *this) grown.push_back(q);
        // The ring's length is slots_.size(), so the spare capacity has to become real slots.
        grown.resize(grown.capacity());
        slots_.swap(grown);
        first_ = 0;
    }
    // With 16 slots, first_ 14 and count_ 5, the new point wraps round to slot 3.
    slots_[(first_ + count_) % slots_.size()] = p;
    ++count_;
}

void TrailRenderer::setTime(float seconds) {
    time = seconds;
    if (time <= 0) points_.clear();
}

void TrailRenderer::onEnable() {
    // Points from before a deactivation would join the old place to the new one.
    points_.clear();
}

void TrailRenderer::lateUpdate() {
    // `time` may be written directly: 0 keeps the trail empty until it is set back.
    if (time <= 0) {
        points_.clear();
        return;
    }
    double now = engine().time();
    while (!points_.empty() && now - points_.front().at > time) points_.pop_front();
    Vec3 p = transform().position();
    if (points_.empty()) {
        points_.push_back({p, now});
        return;
    }
    Vec3 d = p - points_.back().position;
    // Squared lengths avoid a root, and z is ignored: at 0.05, a step of (0.04, 0.04) gives 0.0032
    // against 0.0025 and is recorded.
    if (d.x * d.x + d.y * d.y >= minVertexDistance * minVertexDistance) {
        points_.push_back({p, now});
    }
}

}  // namespace cf
