#include "patterns/formula_plot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "bullets/bullet_move.h"
#include "bullets/modifiers.h"
#include "patterns/astroid_exponential_road.h"
#include "patterns/astroid_exponential_road_curve.h"
#include "patterns/coefficients.h"
#include "patterns/ellipse.h"
#include "patterns/ellipse_curve.h"
#include "patterns/lissajous.h"
#include "patterns/lissajous_curve.h"
#include "patterns/parabola.h"
#include "patterns/parabola_curve.h"
#include "patterns/polygon.h"
#include "patterns/polygon_curve.h"
#include "patterns/rose.h"
#include "patterns/rose_curve.h"
#include "patterns/sine.h"
#include "patterns/sine_curve.h"
#include "patterns/spiral.h"
#include "patterns/spiral_curve.h"
#include "patterns/trochoid.h"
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

std::vector<Vec2> roseOf(float k, float size, float turns, int count) {
    return sample(count, 0, 360 * turns, [k, size](float a) {
        const curve::RosePoint p = curve::rose(a, k, size);
        return Vec2{p.x, p.y};
    });
}

// The still curtain of a swinging emitter `T` seconds after it began: the bullet dropped at
// time t0 has fallen (T − t0) · fall from the top line while the emitter stood at swing(t0).
template <class F>
std::vector<Vec2> curtainOf(int count, float T, float fall, F swing) {
    const float depth = std::min(T, (4.9f + 5) / fall);
    return sample(count, T - depth, T, [&](float t0) {
        return Vec2{swing(t0), 4.9f - (T - t0) * fall};
    });
}

// A sine laid across a sweep line (through 0), over the screen's width or height.
std::vector<Vec2> sweptSineOf(int count, bool vertical, float degPerUnit, float amplitude,
                              float shift) {
    const float half = vertical ? 4.9f : 2.8f;
    return sample(count, -half, half, [=](float along) {
        const float o = curve::sineOffset(along, degPerUnit, amplitude) + shift;
        return vertical ? Vec2{o, along} : Vec2{along, o};
    });
}

// Two strokes of one figure, with a break between them.
std::vector<Vec2> joined(std::vector<Vec2> a, const std::vector<Vec2>& b) {
    a.push_back(kBreak);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The turns after which a trochoid with this ratio of angular speeds closes (at most 10).
float closingTurns(float ratio) {
    for (int q = 1; q < 10; ++q) {
        const float p = ratio * static_cast<float>(q);
        if (std::fabs(p - std::round(p)) < 1e-3f) return static_cast<float>(q);
    }
    return 10;
}

std::vector<Vec2> trochoidOf(float R, float r, float d, int n, float turns, int count) {
    const curve::TrochoidCoefficients c = curve::trochoidCoefficients(R, r, n);
    return sample(count, 0, 360 * turns, [&](float th) { return curve::trochoid(th, c, d, n); });
}

// One pass of the parabola about its vertex, the parameter over [-range, range].
std::vector<Vec2> parabolaOf(const Parabola& p, int count) {
    return sample(count, -p.XRange, p.XRange,
                  [&p](float n) { return Vec2(curve::parabola(n, p.katamuki, p.choten)); });
}

// The evolute of y = c + k x², the curve its normals wrap: the centres of curvature
// (−4k²x³, c + 3kx² + 1/(2k)), as far as it stays on the screen's width.
std::vector<Vec2> evoluteOf(const Parabola& p, int count) {
    const float k = p.katamuki;
    const float reach = std::cbrt(2.8f / (4 * k * k));
    return sample(count, -reach, reach, [&](float x) {
        return Vec2{-4 * k * k * x * x * x + p.choten.x, p.choten.y + 3 * k * x * x + 1 / (2 * k)};
    });
}

std::vector<Vec2> astroidOf(const Asteroid& a, int count) {
    return sample(count, 0, 360,
                  [&a](float t) { return Vec2(curve::astroid(a.radiusX, a.radiusY, t)); });
}

// A patch of the triangle lattice: a triangle of side 2 · `side` and its midlines, so all three
// families of lines show.
std::vector<Vec2> latticeOf(float side, int count) {
    std::vector<Vec2> a;
    std::vector<Vec2> mid;
    const float R = side * 2 / curve::kSqrt3;
    for (int k = 0; k <= 3; ++k) a.push_back(Vec2(curve::circlePoint(R, 90 + 120 * k)));
    for (int k = 0; k <= 3; ++k) mid.push_back(Vec2(curve::circlePoint(R / 2, 270 + 120 * k)));
    a = joined(a, mid);
    if (a.size() > static_cast<size_t>(count) + 1) a.resize(static_cast<size_t>(count) + 1);
    return a;
}

}  // namespace

// The shapes come from the stage template's own tuning, so the plot is the figure the stage
// flies; the template's pattern decides which figure it is.
std::vector<Vec2> CurvePlot::curveOf(const GameObject* stage, int keisuA, int keisuB, int count) {
    if (!stage) return {};
    if (const auto* road = stage->getComponentInChildren<RoadEmitter>()) {
        // The road from the bottom line to the top.
        const auto* c = road->road ? road->road->getComponent<RoadCreater>() : nullptr;
        const float keisu = c ? c->keisu : 0;
        return sample(count, 0, 485, [keisu](float n) { return Vec2(curve::road(keisu, n)); });
    }
    if (const auto* move = stage->getComponent<SinMove>()) {
        // The curtain when the first bullets reach the bottom; a wall by its first kind.
        const GameObject* bullet = nullptr;
        if (const auto* wave = stage->getComponent<SinWave>()) bullet = wave->bullet;
        if (const auto* wall = stage->getComponent<SinWall>(); wall && !wall->bullet.empty()) {
            bullet = wall->bullet[0];
        }
        const auto* bm = bullet ? bullet->getComponent<BulletMove>() : nullptr;
        const float fall = bm && !bm->speed.empty() && bm->speed[0] > 0 ? bm->speed[0] : 1;
        return curtainOf(count, (4.9f + 5) / fall, fall, [move](float t0) {
            // n grows by speed a second from 0, nn by nnSpeed from 2 (SinMove's start).
            return curve::sineSwing(move->speed * t0) * move->Keisu(2 + move->nnSpeed * t0);
        });
    }
    if (const auto* aim = stage->getComponent<SinAim>()) {
        const auto* wave = aim->bullet ? aim->bullet->getComponent<SinAimBullet>() : nullptr;
        return sweptSineOf(count, aim->isVertical, SinAimBullet::kDegPerUnit,
                           wave ? wave->amplitude() : 0, 0);
    }
    if (const auto* cross = stage->getComponent<SinCrossDnmk>()) {
        // The first sweep's two rows, the sweep line between them.
        const int half = count / 2 - 1;
        return joined(sweptSineOf(half, cross->isVertical, cross->degPerUnit(), cross->amplitude(),
                                  -cross->width),
                      sweptSineOf(count - half - 2, cross->isVertical, cross->degPerUnit(),
                                  cross->amplitude(), cross->width));
    }
    if (const auto* rose = stage->getComponent<RoseMove>()) {
        if (stage->getComponent<ChangeableRose>()) {
            // k = A / B closes after B / gcd(A, B) turns.
            const int b = std::max(1, keisuB);
            const int turns = b / std::gcd(std::max(1, keisuA), b);
            return roseOf(static_cast<float>(keisuA) / static_cast<float>(b), rose->size,
                          static_cast<float>(turns), count);
        }
        return roseOf(rose->keisu, rose->size, 1, count);
    }
    if (const auto* lattice = stage->getComponent<seisankakukeiDnmk>()) {
        // The finale: its astroid and a patch of its lattice.
        if (const auto* a = stage->getComponentInChildren<Asteroid>()) {
            const int half = count * 3 / 4;
            return joined(astroidOf(*a, half), latticeOf(lattice->length, count - half - 1));
        }
        return latticeOf(lattice->length, count);
    }
    if (const auto* a = stage->getComponent<Asteroid>()) return astroidOf(*a, count);
    if (const auto* p = stage->getComponent<Parabola>()) {
        return stage->getComponent<ParabolaEvolute>() ? evoluteOf(*p, count)
                                                      : parabolaOf(*p, count);
    }
    if (const auto* t = stage->getComponent<TrochoidMove>()) {
        const int n = t->gaiTro ? 1 : -1;
        if (stage->getComponent<TrochoidBorder>()) {
            // The rolling circle is the player's; a few turns show the shape.
            return trochoidOf(t->teien, curve::rollingRadius(keisuA, keisuB), t->drawRadi, n, 4,
                              count);
        }
        const curve::TrochoidCoefficients c = curve::trochoidCoefficients(t->teien, t->douen, n);
        return trochoidOf(t->teien, t->douen, t->drawRadi, n, closingTurns(c.sKeisu), count);
    }
    if (const auto* d = stage->getComponent<DaenMove>()) {
        return sample(count, 0, 360, [d](float n) {
            return curve::ellipse(n, d->xKeisu, d->yKeisu) + Vec2(d->syokiPosi);
        });
    }
    if (const auto* f = stage->getComponent<FermatVortex>()) {
        // One five-second firing stretch.
        return sample(count, 0, 5,
                      [f](float t) { return curve::fermat(t, f->keisu, f->angleKeisu); });
    }
    if (const auto* l = stage->getComponent<logarithmicVortex>()) {
        // The fifteen seconds out.
        return sample(count, 0, 15, [l](float t) {
            return curve::logarithmic(t, l->keisu, l->sisu, l->angleKeisu);
        });
    }
    if (const auto* l = stage->getComponent<LissajouDnmk>()) {
        // One whole period of the figure (whole angle factors close after 2π of scaled time).
        const float period = l->timeKeisu > 0 ? 2 * 3.14159265f / l->timeKeisu : 0;
        return sample(count, 0, period, [l](float t) {
            return Vec2(curve::lissajous(t, l->timeKeisu, l->angleKeisu, l->sizeKeisu));
        });
    }
    if (const auto* c = stage->getComponent<TriCir>()) {
        // Every circle, each a stroke of its own.
        std::vector<Vec2> all;
        // L strokes of each + 1 points and L − 1 breaks within count + 1 points.
        const int L = static_cast<int>(c->radius.size());
        const int each = L == 0 ? 0 : (count + 2) / L - 2;
        for (float r : c->radius) {
            const std::vector<Vec2> one = sample(each, 0, 360, [r](float n) {
                return Vec2(curve::circlePoint(r, static_cast<int>(n)));
            });
            all = all.empty() ? one : joined(all, one);
        }
        return all;
    }
    if (stage->getComponent<SquareDnmk>()) {
        // The square, corner to corner.
        std::vector<Vec2> a;
        for (const Vec3& q : curve::squareCorners(0)) a.push_back(Vec2(q));
        return a;
    }
    if (stage->getComponent<ExponentialDnmkParent>()) {
        // The population doubling: y = 2^x.
        return sample(count, -3, 3, [](float x) { return Vec2(x, portable::exp2(x)); });
    }
    return {};
}

void CurvePlot::declare(Declare<CurvePlot>& d) {
    // Fewer is no curve; more than the plot has pixels round it
    d.field("segments", &CurvePlot::segments, {8, 1000})
        .field("stages", &CurvePlot::stages)
        .field("size", &CurvePlot::size, tuning::kLength)
        .field("width", &CurvePlot::width, tuning::kLineWidth)
        .field("color", &CurvePlot::color)
        .field("sortingOrder", &CurvePlot::sortingOrder, tuning::kDrawOrder)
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
    const GameObject* stage = drawnStage >= 0 && static_cast<size_t>(drawnStage) < stages.size()
                                  ? stages[static_cast<size_t>(drawnStage)]
                                  : nullptr;
    const std::vector<Vec2> points = curveOf(stage, drawnA, drawnB, segments);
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
