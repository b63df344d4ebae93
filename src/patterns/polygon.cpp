#include "patterns/polygon.h"

#include <algorithm>
#include <string>

#include "bullets/bullet_pool.h"
#include "bullets/laser.h"
#include "patterns/polygon_curve.h"
#include "platform/base/random.h"
#include "platform/base/utf8.h"
#include "bullets/tuning.h"

namespace cf {

namespace {

// A stage lasts 30 seconds; tuning is checked over that time.
constexpr float kStageSeconds = 30;
// The shortest a wait can take: one frame.
constexpr float kFrame = 1.0f / 60;

// A routine resumes on a frame, so a wait of 0.01 s is counted as 1/60 s. It also keeps the
// validators' clocks moving when a delay is 0; without it their loops might not reach the end of
// the stage.
float waited(float seconds) { return std::max(seconds, kFrame); }

}  // namespace

// --- SquareDnmk ------------------------------------------------------------------------------

void SquareDnmk::declare(Declare<SquareDnmk>& d) {
    declarePattern(d)
        .templateSlot("bullet", &SquareDnmk::bullet)
        .field("shotBlank", &SquareDnmk::shotBlank, tuning::kStageWait)
        // Intervals per side: four sides of shotNum + 1 bullets a volley, 804 at most.
        .field("shotNum", &SquareDnmk::shotNum, {1, 200})
        .field("isRoot", &SquareDnmk::isRoot)
        .field("firstWait", &SquareDnmk::firstWait, tuning::kStageWait)
        .working("corner", &SquareDnmk::corner)
        .working("qua", &SquareDnmk::qua);
}

void SquareDnmk::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotBlank", shotBlank);
    pattern::needDelay(v, "firstWait", firstWait);
}

Routine SquareDnmk::Shot() {
    if (firstWait > 0) co_await waitSeconds(firstWait);
    // The follower starts half an interval late and then keeps the same pace: with shotBlank 1 it
    // fires at 0.5, 1.5, 2.5 s after firstWait, between the root's volleys.
    if (!isRoot) co_await waitSeconds(shotBlank * 0.5f);
    for (int c = 0;;) {
        volley();
        co_await waitSeconds(shotBlank);
        // Changes the tuned field itself. Starting from shotNum 4, volleys 1 to 5 have 5 bullets a
        // side and volley 6 has 6.
        if (++c % 5 == 0) ++shotNum;
        if (playEnded()) co_return;
        if (isRoot) {
            transform().setRotation(quatFromZ(static_cast<float>(Random::gameplay().range(0, 90))));
        }
    }
}

void SquareDnmk::volley() {
    // The angle is read once a volley, so corners and headings agree, and a turn made since the
    // last volley takes effect here.
    const float a = transform().angleZ();
    corner = curve::squareCorners(a);
    for (int k = 0; k < 4; ++k)
        qua[static_cast<size_t>(k)] = quatFromZ(curve::squareSideTurn(a, k));
    // Both ends are included: shotNum intervals need shotNum + 1 bullets a side, so shotNum 4
    // gives 20 in all.
    for (int j = 0; j <= shotNum; ++j) {
        for (int k = 0; k < 4; ++k) {
            BP->GetObject(0, curve::squareSidePoint(corner, k, j, shotNum),
                          qua[static_cast<size_t>(k)]);
        }
    }
}

// --- seisankakukeiDnmk -----------------------------------------------------------------------

void seisankakukeiDnmk::declare(Declare<seisankakukeiDnmk>& d) {
    declarePattern(d)
        .templateSlot("bullet", &seisankakukeiDnmk::bullet)
        .templateSlot("laser", &seisankakukeiDnmk::laser)
        .field("shotDelay", &seisankakukeiDnmk::shotDelay, tuning::kStageWait)
        .field("shotBlank", &seisankakukeiDnmk::shotBlank, tuning::kStageWait)
        .field("laserDelay", &seisankakukeiDnmk::laserDelay, tuning::kStageWait)
        // The lattice's first side: below 0.3 a lattice of the screen is thousands of bullets.
        .field("length", &seisankakukeiDnmk::length, {0.3, 19.9})
        .working("syokiPosi", &seisankakukeiDnmk::syokiPosi)
        .working("laserPosis", &seisankakukeiDnmk::laserPosis)
        .working("angles", &seisankakukeiDnmk::angles)
        .working("keisu", &seisankakukeiDnmk::keisu)
        .working("sqrt", &seisankakukeiDnmk::sqrt)
        .working("squareSize", &seisankakukeiDnmk::squareSize);
}

// The side shrinks every cycle without a floor of its own: the cycles that start within the
// stage must all have a lattice and a laser sweep, or the next finer lattice would ask for
// ever more bullets.
void seisankakukeiDnmk::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    if (!laser) {
        v.error("laser", "needs a laser template");
    } else if (!laser->getComponent<LaserMove>()) {
        v.error("laser", quote(laser->name) + " has no LaserMove");
    }
    pattern::needDelay(v, "shotDelay", shotDelay);
    pattern::needDelay(v, "shotBlank", shotBlank);
    pattern::needDelay(v, "laserDelay", laserDelay);
    float L = length;
    for (float t = 0; t < kStageSeconds; L -= kShrink) {
        const curve::Lattice grid = curve::lattice(squareSize, L);
        if (grid.laserSteps < 1) {
            v.error("length", "reaches " + std::to_string(L) + " at " + std::to_string(t) +
                                  " s into the stage, which leaves no lattice or no laser step;"
                                  " start larger (at most 19.9) or make the cycles slower");
            return;
        }
        t += static_cast<float>(grid.rows) * waited(shotDelay) +
             static_cast<float>(grid.laserSteps) *
                 waited(laserDelay / static_cast<float>(grid.laserSteps)) +
             waited(shotBlank) + kFrame;
    }
}

void seisankakukeiDnmk::prepare() { sqrt = curve::kSqrt3; }

// R of the figure: a point of the emitter's parent frame turned with the emitter.
Vec3 seisankakukeiDnmk::toWorld(const Vec3& v) const { return transform().rotation() * v; }

Routine seisankakukeiDnmk::Shot() {
    while (true) {
        const float L = length;
        const curve::Lattice grid = curve::lattice(squareSize, L);
        // Reset each cycle, then flipped after every row, so rows get -1, 1, -1 and so on, and the
        // first row starts alike whatever the last cycle's row count was.
        keisu = -1;
        transform().setLocalPosition(syokiPosi);
        for (int i = 0; i < grid.rows; ++i) {
            const Vec3 start = curve::latticeRowStart(syokiPosi, L, keisu, i);
            transform().setLocalPosition(start);
            const Quat q = transform().rotation();
            for (int j = 0; j < grid.perRow; ++j) {
                // Bullets stand L apart along the unturned row: 0, 2, 4 for L = 2. toWorld() turns
                // the point but adds no position, so the whole figure turns about the world's
                // origin.
                BP->GetObject(0, toWorld(start + Vec3{static_cast<float>(j) * L, 0, 0}), q);
            }
            co_await waitSeconds(shotDelay);
            keisu = -keisu;
        }
        const int num = grid.laserSteps;
        for (int i = 0; i < num; ++i) {
            laserPosis = curve::latticeLasers(squareSize, L, num, i);
            // The lasers' fixed angles are relative to the root, so they follow the lattice's
            // turn: with the root at 20 degrees they head to -70, -130 and 170.
            const Vec3 rootAngles = transform().root().eulerAngles();
            for (size_t l = 0; l < 3; ++l) {
                const Vec3 turn = rootAngles + Vec3{0, 0, static_cast<float>(angles[l])};
                // Kind 1 is the laser because it comes second in templates(); changing that order
                // would swap bullets and lasers.
                BP->GetObject(1, toWorld(laserPosis[l]), quatFromEuler(turn));
            }
            // laserDelay is the time for the whole sweep, shared among its steps.
            co_await waitSeconds(laserDelay / static_cast<float>(num));
        }
        co_await waitSeconds(shotBlank);
        // Never down to 0: a lattice of side 0 would have no end. The tuning ends the stage long
        // before (the validator sees to it); past that the finest lattice repeats.
        if (length - kShrink > 0) length = length - kShrink;
        // Turned only between cycles, since rows and lasers both read the current rotation: a turn
        // halfway would set the lasers askew to the bullets already placed.
        transform().root().setRotation(
            quatFromZ(static_cast<float>(Random::gameplay().range(-90, 0))));
        if (playEnded()) co_return;
        co_await nextFrame();
    }
}

// --- TriCir ----------------------------------------------------------------------------------

void TriCir::declare(Declare<TriCir>& d) {
    declarePattern(d)
        .templateSlot("bullet", &TriCir::bullet)
        .field("radius", &TriCir::radius)
        .field("angles", &TriCir::angles)
        .field("shotBlank", &TriCir::shotBlank, tuning::kStageWait)
        .field("shotDelay", &TriCir::shotDelay, tuning::kStageWait)
        // Degrees a step, one less each cycle: a cycle with a step below 1 never ends.
        .field("speed", &TriCir::speed, {1, 360})
        .working("deg", &TriCir::deg)
        .working("enemy", &TriCir::enemy);
}

// Once a cycle begins with a step of 0 or less it never ends (and never lets the stage's end
// stop it): the step must stay at 1 or more for every cycle that starts within the stage.
void TriCir::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    if (radius.empty()) v.error("radius", "needs at least one circle");
    // Circle() reads radius and angles with the same index, so a shorter angles list would be read
    // past its end. Surplus angles are simply not used.
    if (angles.size() < radius.size()) {
        v.error("angles", "has " + std::to_string(angles.size()) + " entries, fewer than the " +
                              std::to_string(radius.size()) + " circles of radius");
    }
    pattern::needDelay(v, "shotDelay", shotDelay);
    pattern::needDelay(v, "shotBlank", shotBlank);
    // The same bound as the loop in Shot(): 3 circles give 450.
    const float end = 30.0f * static_cast<float>(radius.size()) + 360;
    int s = speed;
    for (float t = 0; t < kStageSeconds; --s) {
        if (s < 1) {
            v.error("speed", "falls to " + std::to_string(s) + " at " + std::to_string(t) +
                                 " s into the stage, and a cycle with a step below 1 never"
                                 " ends; start faster or make the cycles slower");
            return;
        }
        // The pass at n = 0 counts as well: a bound of 450 with a step of 10 makes 46 passes, or
        // 4.6 s at a shotDelay of 0.1.
        const float steps = std::floor(end / static_cast<float>(s)) + 1;
        t += steps * waited(shotDelay) + waited(shotBlank);
    }
}

void TriCir::prepare() {
    enemy = getComponent<Enemy>();
    deg = kDegToRad;
}

void TriCir::Circle(int n, int num) {
    // Shot() calls this for every circle on every pass; out of range means that the circle has not
    // begun or is already complete.
    if (n < 0 || n > 359) return;
    const auto k = static_cast<size_t>(num);
    // The heading turns along with the point on the circle: with an angle of 90, the bullet at 30
    // degrees heads to 120.
    BP->GetObject(0, curve::circlePoint(radius[k], n),
                  quatFromZ(angles[k] + static_cast<float>(n)));
}

Routine TriCir::Shot() {
    const int L = static_cast<int>(radius.size());
    while (true) {
        // Each circle starts 30 degrees of n after the one before, so the last needs n up to 30 *
        // (L - 1) + 359, which this bound covers.
        for (int n = 0; n <= 30 * L + 360; n += speed) {
            // A step that does not divide 30 shifts the later circles' points: with speed 7,
            // circle 1 is skipped at n = 28 (-2) and begins at n = 35, at 5 degrees.
            for (int k = 0; k < L; ++k) Circle(n - 30 * k, k);
            co_await waitSeconds(shotDelay);
        }
        // A smaller step puts more bullets on a circle: the first one gets 36 at a step of 10 and
        // 40 at 9. Play's end is looked at only here, so a cycle once begun is traced to its end.
        speed = speed - 1;
        if (playEnded()) co_return;
        co_await waitSeconds(shotBlank);
    }
}

}  // namespace cf
