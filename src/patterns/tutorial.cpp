#include "patterns/tutorial.h"

#include "bullets/bullet_pool.h"
#include "platform/base/random.h"
#include "platform/core/type_registry.h"
#include "stage/enemy.h"
#include "stage/pattern_driver.h"
#include "stage/refs.h"

namespace cf {

void TutorialDnmk::declare(Declare<TutorialDnmk>& d) {
    d.field("bullet", &TutorialDnmk::bullet)
        .field("shotDelay", &TutorialDnmk::shotDelay)
        .field("num", &TutorialDnmk::num)
        .working("BP", &TutorialDnmk::BP)
        .routine("Shot", &TutorialDnmk::Shot);
}

void TutorialDnmk::validate(Validator& v) const {
    if (bullet.empty()) v.error("bullet", "needs at least one bullet template");
    for (size_t i = 0; i < bullet.size(); ++i) {
        if (!bullet[i]) v.error("bullet", "element " + std::to_string(i) + " is empty");
    }
    if (!(shotDelay >= 0)) v.error("shotDelay", "must be 0 or more");
    if (num < 0) v.error("num", "must be 0 or more");
}

void TutorialDnmk::awake() { pattern::handOver(*this, Shot()); }

void TutorialDnmk::start() {
    BP = pattern::preparePool(*this, bullet);
    pattern::ready(*this);
}

Routine TutorialDnmk::Shot() {
    const Vec3 p{0, 2, 0};
    while (true) {
        const int a = Random::gameplay().range(0, 360);
        const int kind = static_cast<int>(bullet.size()) - 1;
        for (int i = 0; i < num; ++i) {
            BP->GetObject(kind, p, quatFromZ(360.0f / static_cast<float>(num) * i + a));
        }
        if (!Enemy::canEnemyMove) co_return;
        co_await waitSeconds(shotDelay);
        num += 4;
    }
}

}  // namespace cf
