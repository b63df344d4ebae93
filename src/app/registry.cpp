#include "app/registry.h"

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "patterns/tutorial.h"
#include "platform/engine_types.h"
#include "platform/type_registry.h"
#include "stage/enemy.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {

void registerAllTypes() {
    registerEngineTypes();
    TypeRegistry& r = TypeRegistry::instance();
    // The ship publishes its position before the patterns fire and the bullets test against it.
    r.add<Player>("Player");
    r.add<BulletPool>("BulletPool");
    r.add<BulletMove>("BulletMove");
    r.add<Enemy>("Enemy");
    r.add<EnemyManager>("EnemyManager");
    r.add<Timer>("Timer");
    r.add<TimerBar>("TimerBar");
    r.add<LimitStart>("LimitStart");
    r.add<TutorialDnmk>("TutorialDnmk");
}

}  // namespace cf
