#pragma once
// A fading strip behind a moving object. It keeps the object's world positions of the last
// `time` seconds (game time); setting `time` to 0 wipes what was drawn, so a reused object does
// not show a streak from where it was parked.

#include <cstddef>
#include <iterator>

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
    // The kept points, oldest first, in a ring that grows only when the trail is longer than it
    // has been before: a trail that slides along reuses its memory.
    class Points {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Point;
            using difference_type = std::ptrdiff_t;
            using pointer = const Point*;
            using reference = const Point&;
            Iterator() = default;
            Iterator(const Points* ring, size_t i) : ring_(ring), i_(i) {}
            const Point& operator*() const { return (*ring_)[i_]; }
            const Point* operator->() const { return &(*ring_)[i_]; }
            Iterator& operator++() {
                ++i_;
                return *this;
            }
            Iterator operator++(int) {
                Iterator old = *this;
                ++i_;
                return old;
            }
            bool operator==(const Iterator& other) const { return i_ == other.i_; }

        private:
            const Points* ring_ = nullptr;
            size_t i_ = 0;
        };

        bool empty() const { return count_ == 0; }
        size_t size() const { return count_; }
        const Point& operator[](size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
        const Point& front() const { return (*this)[0]; }
        const Point& back() const { return (*this)[count_ - 1]; }
        Iterator begin() const { return {this, 0}; }
        Iterator end() const { return {this, count_}; }
        void clear() { first_ = count_ = 0; }
        void pop_front() {
            first_ = (first_ + 1) % slots_.size();
            --count_;
        }
        void push_back(const Point& p);

    private:
        PooledVector<Point> slots_;
        size_t first_ = 0;
        size_t count_ = 0;
    };

    static void declare(Declare<TrailRenderer>& d);
    void validate(Validator& v) const;

    void setTime(float seconds);
    void clear() { points_.clear(); }
    void onEnable() override;
    void lateUpdate();
    // Oldest first; the object's current position is the head and is not among them.
    const Points& points() const { return points_; }

private:
    Points points_;
};

}  // namespace cf
