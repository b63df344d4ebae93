/*
 * Connects a pattern to the Enemy and BulletPool beside it. handOver() stores the firing routines
 * on the Enemy, preparePool() gives the pool one kind per template, and ready() lets the Enemy
 * start. ready() must come last, or routines could fire from kinds that are not prepared.
 * checkDriver() tests the same layout in the data.
 */
#include "stage/pattern_driver.h"

#include <algorithm>
#include <cassert>

#include "bullets/bullet_pool.h"
#include "platform/base/log.h"
#include "platform/core/type_store.h"
#include "stage/enemy.h"

namespace cf::pattern {

namespace {
// Logs and returns null when there is no Enemy; the callers then skip their step, and a routine
// passed to handOver() is dropped.
Enemy* enemyOf(Behaviour& pattern) {
    Enemy* enemy = pattern.getComponent<Enemy>();
    if (!enemy) Log::error(pattern.gameObject().path() + ": a pattern needs an Enemy beside it");
    return enemy;
}
}  // namespace

void handOver(Behaviour& pattern, Routine ien) {
    if (Enemy* enemy = enemyOf(pattern)) enemy->ien = std::move(ien);
}

void handOver(Behaviour& pattern, Routine ien, Routine ien2) {
    if (Enemy* enemy = enemyOf(pattern)) {
        enemy->ien = std::move(ien);
        enemy->ien2 = std::move(ien2);
        // Without this flag the Enemy would neither start nor stop ien2.
        enemy->DoubleCoroutine = true;
    }
}

BulletPool* preparePool(Behaviour& pattern, const std::vector<GameObject*>& templates) {
    BulletPool* pool = pattern.getComponent<BulletPool>();
    if (!pool) {
        Log::error(pattern.gameObject().path() + ": a pattern needs a BulletPool beside it");
        return nullptr;
    }
    // Both lists get their full size before the first reset, so index k has a slot in each; assign
    // also drops what an earlier call left.
    pool->poolBulletList.assign(templates.size(), {});
    pool->poolObj.assign(templates.size(), nullptr);
    for (size_t k = 0; k < templates.size(); ++k) {
        pool->ResetPool(templates[k], static_cast<int>(k));
    }
    return pool;
}

void ready(Behaviour& pattern) {
    if (Enemy* enemy = enemyOf(pattern)) enemy->isDnmkReady = true;
}

void checkDriver(const Behaviour& pattern, Validator& v) {
    const GameObject& object = pattern.gameObject();
    if (!object.getComponent<BulletPool>()) v.error("", "needs a BulletPool on its object");
    if (!object.getComponent<Enemy>()) v.error("", "needs an Enemy on its object");
    // The patterns are the types that carry this very rule.
    for (const Behaviour* other : object.components()) {
        const auto& rules = other->type().checks;
        // A pattern is recognised by the address of this function among its type's checks, so a
        // pattern type registered without it goes unnoticed here.
        if (other != &pattern &&
            std::find(rules.begin(), rules.end(), &checkDriver) != rules.end()) {
            v.error("", "shares its object with " + other->type().name +
                            ", but an Enemy runs one pattern: give each its own object");
        }
    }
}

}  // namespace cf::pattern
