/*
 * Fires bullets from emitters that swing along the top of the screen or sweep across it. SinMove
 * does the swinging; SinWave and SinWall drop bullets from wherever their object stands. SinAim
 * and SinCrossDnmk split a sweep between two methods that share the emitter's position: `Shot`
 * puts it on an edge in line with the ship and fires while the camera sees it, and `fixedUpdate`
 * carries it across until it leaves the view. Their `prepare` must come first, as it finds the
 * camera and ship and rescales vertical sweeps.
 */
#include "patterns/sine.h"

#include <cmath>
#include <string>

#include "bullets/bullet_pool.h"
#include "bullets/modifiers.h"
#include "patterns/sine_curve.h"
#include "platform/base/random.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/base/utf8.h"
#include "bullets/tuning.h"

namespace cf {

namespace {

// The play area's fixed lines: the top of the screen and its right edge.
constexpr float kTopLine = 4.9f;
// Both lines must lie within the camera's view: the sweeps test visibility before the first shot,
// so a start outside it would fire nothing.
constexpr float kRightLine = 2.8f;

// The sweep starts on the right edge (or the top) and must cross the screen, not stay on it;
// it fires while in view, so a zero wait would never let the frame end.
void checkSweep(float speed, float shotDelay, float shotBlank, Validator& v) {
    // The negated test also refuses NaN, which a plain `speed >= 0` would let through.
    if (!(speed < 0)) v.error("speed", "must be below 0: the sweep runs from the edge inwards");
    pattern::needDelay(v, "shotDelay", shotDelay, pattern::Delay::AboveZero);
    pattern::needDelay(v, "shotBlank", shotBlank);
}

}  // namespace

// --- SinMove ---------------------------------------------------------------------------------

void SinMove::declare(Declare<SinMove>& d) {
    d.field("speed", &SinMove::speed, tuning::kPhaseRate)
        .field("nnSpeed", &SinMove::nnSpeed, tuning::kPhaseRate)
        .field("keisu", &SinMove::keisu, tuning::kPlace)
        // 1 breathes, 0 keeps the amplitude
        .field("keisuType", &SinMove::keisuType, {0, 1})
        .working("n", &SinMove::n)
        .working("nn", &SinMove::nn)
        .working("deg", &SinMove::deg);
}

void SinMove::start() { deg = kDegToRad; }

void SinMove::update() {
    // Two separate phases: `n` drives the swing and `nn` the amplitude. Both advance by rate times
    // frame time, so the pace does not depend on the frame rate. The position is overwritten every
    // update, so moving this object from elsewhere does not last.
    const float s = curve::sineSwing(n);
    transform().setPosition({s * Keisu(nn), kTopLine, 0});
    n = n + speed * Time::deltaTime();
    nn = nn + nnSpeed * Time::deltaTime();
}

// Unless keisuType is 1 the amplitude is constant and `nn` has no effect on the path.
float SinMove::Keisu(float nn_) const { return keisuType == 1 ? curve::breath(keisu, nn_) : keisu; }

// --- SinWave ---------------------------------------------------------------------------------

void SinWave::declare(Declare<SinWave>& d) {
    declarePattern(d)
        .templateSlot("bullet", &SinWave::bullet)
        .field("shotDelay", &SinWave::shotDelay, tuning::kStageWait);
}

void SinWave::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    pattern::needDelay(v, "shotDelay", shotDelay);
}

Routine SinWave::Shot() {
    co_await nextFrame();
    while (true) {
        BP->GetObject(0, transform().position(), quatFromZ(180));
        // Tested after the shot and before the wait, so one more bullet may fall once play has
        // ended, but the routine does not sit out another delay.
        if (playEnded()) co_return;
        co_await waitSeconds(shotDelay);
    }
}

// --- SinWall ---------------------------------------------------------------------------------

void SinWall::declare(Declare<SinWall>& d) {
    declarePattern(d)
        .templateSlot("bullet", &SinWall::bullet)
        .field("shotDelay", &SinWall::shotDelay, tuning::kStageWait)
        .field("shotBlank", &SinWall::shotBlank, tuning::kStageWait)
        // Bullets in a burst, from randomMin to randomMin + randomRange: a screen's height of them
        // at most, and never past what an int holds.
        .field("randomMin", &SinWall::randomMin, {0, 1000})
        .field("randomRange", &SinWall::randomRange, {1, 1000});
}

void SinWall::validate(Validator& v) const {
    pattern::needTemplates(v, bullet, 2);
    pattern::needDelay(v, "shotDelay", shotDelay);
    pattern::needDelay(v, "shotBlank", shotBlank);
}

Routine SinWall::Shot() {
    const Quat q = quatFromZ(180);
    co_await waitSeconds(0.5);
    while (true) {
        // Drawn anew for each burst. The loop includes N, so N = 3 makes four steps: kind 0 is
        // fired once in each, kind 1 once at steps 0 and 3 and twice at 1 and 2, ten bullets in
        // all.
        const int N = Random::gameplay().range(randomMin, randomMin + randomRange);
        for (int i = 0; i <= N; ++i) {
            const Vec3 p = transform().position();
            BP->GetObject(0, p, q);
            BP->GetObject(1, p, q);
            if (i % 3 != 0) BP->GetObject(1, p, q);
            co_await waitSeconds(shotDelay);
        }
        co_await waitSeconds(shotBlank);
        if (playEnded()) co_return;
    }
}

// --- SinAim ----------------------------------------------------------------------------------

void SinAim::declare(Declare<SinAim>& d) {
    declarePattern(d)
        .field("isVertical", &SinAim::isVertical)
        .field("speed", &SinAim::speed, tuning::kSweepStep)
        .templateSlot("bullet", &SinAim::bullet)
        .field("shotDelay", &SinAim::shotDelay, tuning::kStageWait)
        .field("shotBlank", &SinAim::shotBlank, tuning::kStageWait)
        .field("firstWait", &SinAim::firstWait, tuning::kStageWait)
        .working("playerPosi", &SinAim::playerPosi)
        .working("player", &SinAim::player)
        .working("camObj", &SinAim::camObj)
        .working("cam", &SinAim::cam);
}

void SinAim::validate(Validator& v) const {
    checkSweep(speed, shotDelay, shotBlank, v);
    if (!(firstWait >= 0)) v.error("firstWait", "must be 0 or more");
    pattern::needTemplate(v, bullet);
    // A missing template is already reported above; the checks below would dereference it.
    if (!bullet) return;
    const SinAimBullet* wave = bullet->getComponent<SinAimBullet>();
    if (!wave) {
        v.error("bullet", quote(bullet->name) + " has no SinAimBullet to bend the row");
    } else if (wave->isVertical != isVertical) {
        v.error("bullet", quote(bullet->name) + " has SinAimBullet.isVertical " +
                              (wave->isVertical ? "true" : "false") +
                              ", which must match this sweep's isVertical");
    }
}

void SinAim::prepare() {
    camObj = engine().findWithTag("MainCamera");
    cam = pattern::cameraOf(camObj);
    player = engine().findWithTag("Player");
    if (isVertical) {
        // The screen is 16/9 as tall as wide: same spacing along the row, same crossing time.
        speed = speed * 16 / 9;
        // The factor is 9/16, the inverse of the one on speed, so speed times delay is unchanged:
        // -0.09 and 0.16 become -0.16 and 0.09. Both fields are changed in place, so a second call
        // would scale them again.
        shotDelay = shotDelay * 0.0625f * 9;
    }
}

void SinAim::fixedUpdate() {
    const Vec3 p = transform().position();
    // `speed` is a distance per fixed step, not per second. The emitter keeps moving through every
    // wait as well; `Shot` puts it back on the edge for the next sweep.
    transform().setPosition(isVertical ? p + Vec3{0, speed, 0} : p + Vec3{speed, 0, 0});
}

bool SinAim::IsVisible(const Vec3& posi) const { return pattern::inView(cam, posi); }

Routine SinAim::Shot() {
    co_await waitSeconds(firstWait);
    while (true) {
        // Sampled once per sweep, so the row keeps to the line where the ship was at the start and
        // does not follow it.
        playerPosi = player ? player->transform.position() : Vec3{0, 0, 0};
        transform().setPosition(isVertical ? Vec3{playerPosi.x, kTopLine, 0}
                                           : Vec3{kRightLine, playerPosi.y, 0});
        // `fixedUpdate` ends this loop by moving the emitter out of view during the waits. Without
        // a camera nothing counts as visible, so no bullet is fired and only the blank wait
        // repeats.
        while (IsVisible(transform().position())) {
            BP->GetObject(0, transform().position(), transform().rotation());
            co_await waitSeconds(shotDelay);
        }
        co_await waitSeconds(shotBlank);
        if (playEnded()) {
            // Deactivating ends the routines hosted here, this one with them.
            gameObject().setActive(false);
            // Gives up control so that the deactivation can take hold; without it the loop would
            // go straight on into another sweep.
            co_await nextFrame();
        }
    }
}

// --- SinCrossDnmk ----------------------------------------------------------------------------

void SinCrossDnmk::declare(Declare<SinCrossDnmk>& d) {
    declarePattern(d)
        .templateSlot("bullet", &SinCrossDnmk::bullet)
        .field("shotDelay", &SinCrossDnmk::shotDelay, tuning::kStageWait)
        .field("shotBlank", &SinCrossDnmk::shotBlank, tuning::kStageWait)
        .field("width", &SinCrossDnmk::width, tuning::kPlace)
        .field("widthDecrease", &SinCrossDnmk::widthDecrease, tuning::kPlace)
        .field("isVertical", &SinCrossDnmk::isVertical)
        .field("speed", &SinCrossDnmk::speed, tuning::kSweepStep)
        .working("camObj", &SinCrossDnmk::camObj)
        .working("cam", &SinCrossDnmk::cam)
        .working("player", &SinCrossDnmk::player)
        .working("playerPosi", &SinCrossDnmk::playerPosi)
        .working("keisu", &SinCrossDnmk::keisu)
        .working("angleKeisu", &SinCrossDnmk::angleKeisu);
}

void SinCrossDnmk::validate(Validator& v) const {
    pattern::needTemplate(v, bullet);
    checkSweep(speed, shotDelay, shotBlank, v);
}

void SinCrossDnmk::prepare() {
    player = engine().findWithTag("Player");
    camObj = engine().findWithTag("MainCamera");
    cam = pattern::cameraOf(camObj);
    if (isVertical) {
        speed = speed * 16 / 9;
        // As in SinAim, the spacing along the row is kept; `width` and the sine's own factors are
        // not rescaled.
        shotDelay = shotDelay * 0.0625f * 9;
    }
}

void SinCrossDnmk::fixedUpdate() {
    transform().setPosition(PlusPositon(transform().position(), speed, isVertical));
}

bool SinCrossDnmk::IsVisible(const Vec3& posi) const { return pattern::inView(cam, posi); }

Vec3 SinCrossDnmk::PlusPositon(const Vec3& originalPosi, float plusValue, bool isPlusY) {
    return isPlusY ? originalPosi + Vec3{0, plusValue, 0} : originalPosi + Vec3{plusValue, 0, 0};
}

// The sine is fixed in the world: its phase follows the coordinate along the sweep.
Vec3 SinCrossDnmk::ReturnSinPosi(const Vec3& currentPosi, int PlusMinus) const {
    const float c = isVertical ? currentPosi.y : currentPosi.x;
    // Both rows get the same sine term, so they run parallel, 2 × width apart: width 1.5 puts them
    // 1.5 to either side of the curve.
    const float o = curve::sineOffset(c, angleKeisu, keisu) + width * static_cast<float>(PlusMinus);
    // The offset goes across the sweep, hence the negated flag. It goes into the bullet's position
    // alone; the emitter itself stays on its straight line.
    return PlusPositon(currentPosi, o, !isVertical);
}

Routine SinCrossDnmk::Shot() {
    // A holding place to the right of the start line for the first second; the sweep below sets
    // the position again.
    transform().setPosition({5, 0, 0});
    co_await waitSeconds(1);
    while (true) {
        playerPosi = player ? player->transform.position() : Vec3{0, 0, 0};
        float a = 0;
        transform().setPosition(isVertical ? Vec3{playerPosi.x, kTopLine, 0}
                                           : Vec3{kRightLine, playerPosi.y, 0});
        while (IsVisible(transform().position())) {
            const Vec3 p = transform().position();
            // The rows turn in opposite senses, 17 degrees more with each pair: 0, then 17 and
            // -17, then 34 and -34. The turn starts from 0 again in each sweep.
            BP->GetObject(0, ReturnSinPosi(p, -1), quatFromZ(a));
            BP->GetObject(0, ReturnSinPosi(p, +1), quatFromZ(-a));
            co_await waitSeconds(shotDelay);
            a = a + 17;
        }
        co_await waitSeconds(shotBlank);
        // Takes effect from the next sweep: width 2 with widthDecrease 0.5 puts the rows 4, then
        // 3, then 2 units apart.
        width = width - widthDecrease;
        if (playEnded()) {
            gameObject().setActive(false);
            co_await nextFrame();
        }
    }
}

}  // namespace cf
