#include "patterns/formula_plot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "patterns/astroid_exponential_road_curve.h"
#include "patterns/coefficients.h"
#include "patterns/ellipse_curve.h"
#include "patterns/lissajous_curve.h"
#include "patterns/parabola_curve.h"
#include "patterns/polygon_curve.h"
#include "patterns/rose_curve.h"
#include "patterns/sine_curve.h"
#include "patterns/spiral_curve.h"
#include "patterns/trochoid_curve.h"
#include "platform/base/portable_math.h"
#include "platform/components/line_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"

namespace cf {

namespace {

// Between two strokes of one figure: the segments touching it are not drawn.
const Vec2 kBreak{std::nanf(""), std::nanf("")};

// Points of a curve given by a parameter running over [from, to].
template <class F>
std::vector<Vec2> sample(int count, float from, float to, F point) {
    std::vector<Vec2> out;
    out.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) out.push_back(point(from + (to - from) * i / count));
    return out;
}

std::vector<Vec2> roseOf(float k, float turns, int count) {
    return sample(count, 0, 360 * turns, [k](float a) {
        const curve::RosePoint p = curve::rose(a, k, 1);
        return Vec2{p.x, p.y};
    });
}

// One wavelength and a half of the sine fixed in the world (half a turn of phase a unit).
std::vector<Vec2> sineOf(int count, bool vertical, float sign) {
    return sample(count, -1.5f, 1.5f, [vertical, sign](float t) {
        const float o = sign * curve::sineOffset(t, 180, 0.6f);
        return vertical ? Vec2{o, t} : Vec2{t, o};
    });
}

// `turns` turns of the trochoid with fixed radius R, rolling radius r and pen distance d.
std::vector<Vec2> trochoidOf(float R, float r, float d, int n, float turns, int count) {
    const curve::TrochoidCoefficients c = curve::trochoidCoefficients(R, r, n);
    return sample(count, 0, 360 * turns, [&](float th) { return curve::trochoid(th, c, d, n); });
}

// One pass of the parabola about its vertex, the parameter from -3 to 3.
std::vector<Vec2> parabolaOf(float katamuki, int count) {
    return sample(count, -3, 3, [katamuki](float n) {
        const Vec3 p = curve::parabola(n, katamuki, Vec3{0, 0, 0});
        return Vec2{p.x, p.y};
    });
}

std::vector<Vec2> ellipseOf(float xKeisu, float yKeisu, int count) {
    return sample(count, 0, 360, [=](float n) { return curve::ellipse(n, xKeisu, yKeisu); });
}

}  // namespace

// The shapes follow the shipped stages' tuning, so the plot is the figure the stage flies.
std::vector<Vec2> CurvePlot::curveOf(int stage, int keisuA, int keisuB, int count) {
    switch (stage) {
        case 0:   // the curtain
        case 7:   // the wall
        case 12:  // the sweep at the ship's height
            return sineOf(count, false, 1);
        case 17: {  // two sines crossing: the second mirrors the first, apart from it
            std::vector<Vec2> a = sineOf(count / 2, false, 1);
            const std::vector<Vec2> b = sineOf(count - count / 2 - 2, false, -1);
            a.push_back(kBreak);
            a.insert(a.end(), b.begin(), b.end());
            return a;
        }
        case 21:
            return sineOf(count, true, 1);
        case 1:
            return roseOf(2, 1, count);
        case 9: {
            // k = A / B closes after B / gcd(A, B) turns.
            const int b = std::max(1, keisuB);
            const int turns = b / std::gcd(std::max(1, keisuA), b);
            return roseOf(static_cast<float>(keisuA) / b, static_cast<float>(turns), count);
        }
        case 3:
        case 20:  // one of its random openings
            return parabolaOf(-0.3f, count);
        case 14:
            return parabolaOf(-0.55f, count);
        case 4:
            return trochoidOf(1.2f, 0.4f, 0.6f, 1, 1, count);
        case 10:
            return trochoidOf(2, 0.8f, 1.1f, -1, 2, count);
        case 16:  // the rolling circle is the player's; a few turns show the shape
            return trochoidOf(1, curve::rollingRadius(keisuA, keisuB), 0.6f, 1, 4, count);
        case 5:
            return ellipseOf(2, 1, count);
        case 18:
            return ellipseOf(1.6f, 0.8f, count);
        case 6:  // one five-second cycle
            return sample(count, 0, 5, [](float t) { return curve::fermat(t, 47, 2); });
        case 13:  // the fifteen seconds out
            return sample(count, 0, 15,
                          [](float t) { return curve::logarithmic(t, 7.7f, 0.22f, 2.2f); });
        case 2:
            return sample(count, 0, 360,
                          [](float a) { return Vec2(curve::astroid(2.3f, 2.3f, a)); });
        case 24: {  // the finale: the astroid with the lattice's triangle inside it
            std::vector<Vec2> a = sample(
                count - 6, 0, 360, [](float t) { return Vec2(curve::astroid(2.4f, 2.4f, t)); });
            a.push_back(kBreak);
            for (int k = 0; k <= 3; ++k) a.push_back(Vec2(curve::circlePoint(1.2f, 90 + 120 * k)));
            return a;
        }
        case 8:  // one whole period of the 3 : 2 figure
            return sample(count, 0, 2 * 3.14159265f / 0.8f, [](float t) {
                return Vec2(curve::lissajous(t, 0.8f, {3, 2}, {2.3f, 3.6f}));
            });
        case 11:  // one of the circles
            return sample(count, 0, 360,
                          [](float n) { return Vec2(curve::circlePoint(1, static_cast<int>(n))); });
        case 15: {  // the square, corner to corner
            const std::array<Vec3, 5> c = curve::squareCorners(0);
            std::vector<Vec2> a;
            for (const Vec3& p : c) a.push_back(Vec2(p));
            return a;
        }
        case 22: {  // one triangle of the lattice
            std::vector<Vec2> a;
            for (int k = 0; k <= 3; ++k) a.push_back(Vec2(curve::circlePoint(1, 90 + 120 * k)));
            return a;
        }
        case 19:  // the road from the bottom line to the top
            return sample(count, 0, 485, [](float n) { return Vec2(curve::road(2.5f, n)); });
        case 23:  // the population doubling: y = 2^x
            return sample(count, -3, 3, [](float x) { return Vec2(x, portable::exp2(x)); });
        default:
            return {};
    }
}

void CurvePlot::declare(Declare<CurvePlot>& d) {
    d.field("segments", &CurvePlot::segments)
        .field("size", &CurvePlot::size)
        .field("width", &CurvePlot::width)
        .field("color", &CurvePlot::color)
        .field("sortingOrder", &CurvePlot::sortingOrder)
        .working("drawnStage", &CurvePlot::drawnStage)
        .working("drawnA", &CurvePlot::drawnA)
        .working("drawnB", &CurvePlot::drawnB);
}

void CurvePlot::validate(Validator& v) const {
    if (segments < 8 || segments > 1000) v.error("segments", "must be 8 to 1000");
    if (!(size > 0)) v.error("size", "must be above 0");
}

void CurvePlot::start() {
    for (int i = 0; i < segments; ++i) {
        GameObject* o = engine().createObject("Segment", &gameObject());
        auto* line = o->addComponent<LineRenderer>();
        line->startWidth = line->endWidth = width;
        line->startColor = line->endColor = color;
        line->sortingOrder = sortingOrder;
        lines_.push_back(line);
    }
    Redraw();
}

void CurvePlot::update() {
    const int stage = EnemyManager::enemyNumber;
    if (stage != drawnStage || ChangeableCoefficient::KeisuA != drawnA ||
        ChangeableCoefficient::KeisuB != drawnB) {
        Redraw();
    }
}

void CurvePlot::Redraw() {
    drawnStage = EnemyManager::enemyNumber;
    drawnA = ChangeableCoefficient::KeisuA;
    drawnB = ChangeableCoefficient::KeisuB;
    const std::vector<Vec2> points = curveOf(drawnStage, drawnA, drawnB, segments);
    // Centred and fitted into the square whatever the curve's own place and size.
    Vec2 low{0, 0}, high{0, 0};
    bool first = true;
    for (const Vec2& p : points) {
        if (std::isnan(p.x)) continue;
        low = first ? p : glm::min(low, p);
        high = first ? p : glm::max(high, p);
        first = false;
    }
    const Vec2 centre = (low + high) * 0.5f;
    const float extent = std::max(high.x - low.x, high.y - low.y) / 2;
    const float scale = extent > 0 ? size / extent : 0;
    for (GameObject* c : gameObject().children()) c->setActive(!points.empty());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const bool drawn =
            i + 1 < points.size() && !std::isnan(points[i].x) && !std::isnan(points[i + 1].x);
        lines_[i]->gameObject().setActive(drawn);
        if (!drawn) continue;
        const Vec2 a = (points[i] - centre) * scale, b = (points[i + 1] - centre) * scale;
        lines_[i]->setPosition(0, {a.x, a.y, 0});
        lines_[i]->setPosition(1, {b.x, b.y, 0});
    }
}

}  // namespace cf
