/*
 * Plays a beam through warning, live, shrinking and parked, once per activation. The Laser routine
 * drives the stages by changing scale, picture and two flags, while update tests the ship's shared
 * position each frame that the beam is live. The first activation takes its routine from start,
 * which also works out the hit sizes; later ones take it from onEnable. The hit test measures the
 * ship's distance across and along the beam from its centre.
 */
#include "bullets/laser.h"

#include <cmath>
#include <limits>

#include "platform/base/portable_math.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "bullets/ship.h"
#include "platform/core/refs.h"
#include "bullets/tuning.h"

namespace cf {

namespace {
// The ship is a point: the beam's hit sizes grow by this much, as the bullets' do.
constexpr float kMargin = 0.038f;
}  // namespace

void LaserMove::declare(Declare<LaserMove>& d) {
    d.field("waitTime", &LaserMove::waitTime, tuning::kStageWait)
        .field("activeTime", &LaserMove::activeTime, tuning::kStageWait)
        .field("startScaleX", &LaserMove::startScaleX, tuning::kScale)
        .field("finalScaleX", &LaserMove::finalScaleX, tuning::kScale)
        // The beam picture's scale along it: 80 already runs off the screen
        .field("length", &LaserMove::length, {0, 200})
        .field("colliderX", &LaserMove::colliderX, tuning::kLength)
        .field("colliderY", &LaserMove::colliderY, tuning::kLength)
        .field("color", &LaserMove::color)
        .working("colliderXX", &LaserMove::colliderXX)
        .working("colliderYY", &LaserMove::colliderYY)
        .working("startScale", &LaserMove::startScale)
        .working("finalScale", &LaserMove::finalScale)
        .working("disactivePosition", &LaserMove::disactivePosition)
        .working("isActive", &LaserMove::isActive)
        .working("player", &LaserMove::player)
        .working("SR", &LaserMove::SR)
        .working("isSecondTime", &LaserMove::isSecondTime)
        .routine("Laser", &LaserMove::Laser);
}

// The tests are written as negations so that NaN, which fails every comparison, is reported too.
void LaserMove::validate(Validator& v) const {
    if (!(waitTime >= 0)) v.error("waitTime", "must be 0 or more");
    if (!(activeTime >= 0)) v.error("activeTime", "must be 0 or more");
    if (!(startScaleX > 0)) v.error("startScaleX", "must be above 0");
    if (!(finalScaleX > 0)) v.error("finalScaleX", "must be above 0");
    if (!(length > 0)) v.error("length", "must be above 0");
    if (!(colliderX >= 0)) v.error("colliderX", "must be 0 or more");
    if (!(colliderY >= 0)) v.error("colliderY", "must be 0 or more");
    if (!getComponent<SpriteRenderer>()) {
        v.error("SR", "needs a SpriteRenderer on the same object to draw the beam");
    }
}

void LaserMove::awake() {
    // Set here and not in start, because onEnable applies this scale before start has run.
    startScale = {startScaleX, length, 1};
    SR = getComponent<SpriteRenderer>();
    // Saved before onEnable puts the warning picture's name on the renderer; Laser puts this one
    // back when the beam goes live.
    if (SR) beamPicture_ = SR->sprite;
}

void LaserMove::onEnable() {
    if (SR) {
        SR->sprite.name = kWarningPicture;  // into the name's own room: no new string
        SR->color = color;
    }
    transform().setLocalScale(startScale);
    isActive = false;
    // Left on from the last cycle's shrink, this would make warning() answer false for the whole
    // new warning.
    shrinking_ = false;
    // The very first cycle is started by start, which runs after this.
    if (isSecondTime) startRoutine("Laser");
}

void LaserMove::start() {
    // Hit sizes follow the full-width beam, not the scale of the moment: colliderX 0.5 with
    // finalScaleX 2 gives a half-width of 1.038.
    colliderXX = colliderX * finalScaleX + kMargin;
    colliderYY = colliderY * length + kMargin;
    GameObject* ship = engine().findWithTag("Player");
    // With no ship in the scene this stays null; the beam still plays its cycle, and ShikakuHantei
    // calls nobody.
    player = ship ? ship->getComponent<Ship>() : nullptr;
    finalScale = {finalScaleX, length, 1};
    disactivePosition = {5, 0, 0};
    startRoutine("Laser");
}

void LaserMove::update() {
    if (isActive) ShikakuHantei(Ship::staPosition);
}

Routine LaserMove::Laser() {
    co_await waitSeconds(waitTime);
    transform().setLocalScale(finalScale);
    if (SR) {
        SR->sprite = beamPicture_;
        SR->color = Color{1, 1, 1, 1};
    }
    // Set with no wait after the scale and picture change, so the beam turns wide and harmful in
    // the same frame.
    isActive = true;
    co_await waitSeconds(activeTime);
    isActive = false;
    // Tells a shrinking beam from a warning: isActive is off in both, and warning() needs this
    // flag to separate them.
    shrinking_ = true;
    // Width factors 1, 0.95, … down to about 0.05, one a frame, in single precision.
    for (float i = 1; i >= 0; i -= 0.05f) {
        transform().setLocalScale({finalScaleX * i, length, 1});
        co_await nextFrame();
    }
    transform().setPosition(disactivePosition);
    transform().setRotation(quatFromZ(0));
    // Must be set before the deactivation below, so that the next onEnable starts the cycle
    // itself; start does so only for the first.
    isSecondTime = true;
    gameObject().setActive(false);
}

LaserMove::Beam LaserMove::beam() const {
    const Transform& t = transform();
    // True at any multiple of 180 degrees, so a beam pointing straight down counts too. It is the
    // same test as in covers, and the two must stay in step for the reported rectangle to match
    // the hits.
    const bool upright = std::fmod(t.angleZ(), 180.0f) == 0;
    return {t.position(), t.up(), colliderXX,
            upright ? std::numeric_limits<float>::infinity() : colliderYY};
}

bool LaserMove::covers(const Vec3& p) const {
    const Transform& t = transform();
    const Vec3 c = t.position();
    // An upright beam hits along its whole vertical line: its length is not tested.
    if (std::fmod(t.angleZ(), 180.0f) == 0) return std::fabs(c.x - p.x) <= colliderXX;
    // The line along the beam gives the distance across it, and the line at right angles gives the
    // distance along it. For a beam at the origin turned by 90 degrees, the point (2, 0.1) is 0.1
    // across and 2 along, so half sizes 0.3 and 3 cover it.
    if (!(Distance(c + t.up(), c, p) < colliderXX)) return false;
    return Distance(c + t.right(), c, p) <= colliderYY;
}

void LaserMove::ShikakuHantei(const Vec3& plaPosi) {
    if (covers(plaPosi) && player) player->Hidan();
}

// A true perpendicular distance in the screen's plane, whatever the line's slope.
float LaserMove::Distance(const Vec3& point, const Vec3& posi, const Vec3& plaPosi) {
    const float dx = point.x - posi.x;
    const float dy = point.y - posi.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two equal points define no line, so the plain distance to that point is returned and the
    // division by zero avoided.
    if (len == 0) return portable::hypot(plaPosi.x - posi.x, plaPosi.y - posi.y);
    // The cross product's size divided by the line's length: for a line from (0, 0) to (0, 2) and
    // a ship at (3, 5), |0 * 5 - 2 * 3| / 2 = 3.
    return std::fabs(dx * (plaPosi.y - posi.y) - dy * (plaPosi.x - posi.x)) / len;
}

}  // namespace cf
