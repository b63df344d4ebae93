/*
 * Registers the line's fields, checks their values and turns the stored points into world
 * positions. Points written by setPosition are read back by worldPoint, and both tolerate a list
 * of the wrong length.
 */
#include "platform/components/line_renderer.h"

#include "platform/core/type_registry.h"

namespace cf {

void LineRenderer::declare(Declare<LineRenderer>& d) {
    d.field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("sortingOrder", &LineRenderer::sortingOrder);
}

void LineRenderer::validate(Validator& v) const {
    if (positions.size() != 2) v.error("positions", "a line has exactly two points");
    // A negative endWidth is reported under startWidth too.
    if (startWidth < 0 || endWidth < 0) v.error("startWidth", "widths must be 0 or more");
}

// A short list is first padded with origins, so setting index 1 on an empty list leaves point 0 at
// the origin. An index past the end is ignored.
void LineRenderer::setPosition(size_t index, const Vec3& p) {
    if (positions.size() < 2) positions.resize(2, Vec3{0, 0, 0});
    if (index < positions.size()) positions[index] = p;
}

Vec3 LineRenderer::worldPoint(size_t index) const {
    Vec3 p = index < positions.size() ? positions[index] : Vec3{0, 0, 0};
    return useWorldSpace ? p : transform().transformPoint(p);
}

}  // namespace cf
