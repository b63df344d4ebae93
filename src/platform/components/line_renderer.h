#pragma once
// A straight line between two points, drawn as a quad whose width and colour go from the first
// point to the second.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class LineRenderer : public Behaviour {
public:
    std::vector<Vec3> positions{Vec3{0, 0, 0}, Vec3{0, 1, 0}};
    bool useWorldSpace = false;  // false: the points are in the object's local space
    float startWidth = 0.05f;
    float endWidth = 0.05f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    int sortingOrder = 0;

    static void declare(Declare<LineRenderer>& d);
    void validate(Validator& v) const;

    void setPosition(size_t index, const Vec3& p);
    // The two ends in world space.
    Vec3 worldPoint(size_t index) const;
};

}  // namespace cf
