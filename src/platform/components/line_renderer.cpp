/*
 * Registers the fields of a two-point line, checks that both ends are there, and turns either end
 * into world space on request, so the points may be kept in local or world coordinates.
 */
#include "platform/components/line_renderer.h"

#include "platform/core/type_registry.h"

namespace cf {

void LineRenderer::declare(Declare<LineRenderer>& d) {
    d.field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        // A band wider than the screen is drawn at no profit for every one of its segments.
        .field("startWidth", &LineRenderer::startWidth, tuning::kLineWidth)
        .field("endWidth", &LineRenderer::endWidth, tuning::kLineWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("sortingOrder", &LineRenderer::sortingOrder, tuning::kDrawOrder);
}

void LineRenderer::validate(Validator& v) const {
    if (positions.size() != 2) v.error("positions", "a line has exactly two points");
}

void LineRenderer::setPosition(size_t index, const Vec3& p) {
    // Fills a short list with origins first, so indexes 0 and 1 have a slot; an index past the end
    // is ignored.
    if (positions.size() < 2) positions.resize(2, Vec3{0, 0, 0});
    if (index < positions.size()) positions[index] = p;
}

Vec3 LineRenderer::worldPoint(size_t index) const {
    // A missing point counts as the origin, which is still transformed when the points are local.
    Vec3 p = index < positions.size() ? positions[index] : Vec3{0, 0, 0};
    return useWorldSpace ? p : transform().transformPoint(p);
}

}  // namespace cf
