#pragma once
// The shared base of the pattern families. A pattern hands its firing routine(s) to the Enemy on
// its object when created, sizes the pool from its templates when it starts and then declares
// itself ready; the Enemy starts, stops and restarts the routines. The base does all of that, so
// a family writes only its tuning fields, `validate`, its templates and its routines.
//
// What the base reads from `Self`:
// - `Routine Shot()`, handed over as the Enemy's `ien`; or `pattern::Firing firing()` for
//   routines of other names or a second one run beside it (`ien2`).
// - `bullet`, one template or a list (pool kind k is element k); or
//   `std::vector<GameObject*> templates() const` for templates kept otherwise.
// - optionally `void prepare()`, run at start before the pool is sized (finding the ship, the
//   camera, a mover on the same object).

#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/declare.h"
#include "platform/core/routine.h"
#include "stage/enemy.h"
#include "stage/pattern_driver.h"
#include "platform/core/refs.h"

namespace cf {

class BulletPool;
class Camera;

namespace pattern {

// The routines handed to the Enemy: `ien`, and `ien2` when `twin` (the Enemy's DoubleCoroutine).
struct Firing {
    Routine ien;
    Routine ien2;
    bool twin = false;
};

// Shared checks of the validators. A single template must be set (the loader refuses one whose
// copies would make copies of themselves: Declare::templateSlot).
void needTemplate(Validator& v, const GameObject* bullet);
// A list of templates: between `least` and `most` of them, none empty.
void needTemplates(Validator& v, const std::vector<GameObject*>& bullet, size_t least, size_t most);
inline void needTemplates(Validator& v, const std::vector<GameObject*>& bullet, size_t count) {
    needTemplates(v, bullet, count, count);
}
// A wait in seconds: 0 or more (0 fires every frame), or strictly above 0 where a zero wait
// would make a loop that never lets the frame end.
enum class Delay { AtLeastZero, AboveZero };
void needDelay(Validator& v, const std::string& field, float seconds,
               Delay rule = Delay::AtLeastZero);

// The camera on the object tagged "MainCamera", or null.
Camera* cameraOf(GameObject* camObj);
// In view when both viewport coordinates lie in 0 to 1, the edges included; never without a
// camera.
bool inView(const Camera* cam, const Vec3& posi);

}  // namespace pattern

template <class Self>
class Pattern : public Behaviour {
public:
    // The entries every pattern dumps: its pool and its `Shot` routine, if it has one. A
    // family's own `declare` starts with this.
    static Declare<Self>& declarePattern(Declare<Self>& d) {
        d.working("BP", &Pattern::BP).check(&pattern::checkDriver);
        if constexpr (requires { &Self::Shot; }) d.routine("Shot", &Self::Shot);
        return d;
    }

    void awake() override {
        if constexpr (requires(Self & s) { s.firing(); }) {
            pattern::Firing f = self().firing();
            if (f.twin) {
                pattern::handOver(*this, std::move(f.ien), std::move(f.ien2));
            } else {
                pattern::handOver(*this, std::move(f.ien));
            }
        } else {
            pattern::handOver(*this, self().Shot());
        }
    }

    void start() override {
        if constexpr (requires(Self & s) { s.prepare(); }) self().prepare();
        BP = pattern::preparePool(*this, templatesOf());
        pattern::ready(*this);
    }

protected:
    // The end of play (the time is up or the ship was hit): a firing loop ends or hides here.
    static bool playEnded() { return !Enemy::canEnemyMove; }

    BulletPool* BP = nullptr;

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }

    std::vector<GameObject*> templatesOf() const {
        if constexpr (requires(const Self& s) { s.templates(); }) {
            return self().templates();
        } else if constexpr (std::is_same_v<decltype(Self::bullet), GameObject*>) {
            return {self().bullet};
        } else {
            return self().bullet;
        }
    }
};

}  // namespace cf
