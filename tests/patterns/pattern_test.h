#pragma once
// What the curve-family tests share: a camera and a ship in the scene, bullets that stand where
// they are fired (so their place and heading can be read afterwards), an enemy template with
// its pool, and the bullets of one pool kind.

#include <vector>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "platform/core/camera.h"
#include "stage/enemy.h"

namespace cf::testing {

class PatternTest : public GameTest {
protected:
    PatternTest() {
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setPosition({0, 0, -10});
        engine->addComponent<Camera>(*cam);
        // Far below the play field: no bullet reaches it.
        GameObject* ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->transform.setPosition({0, -40, 0});
    }
    GameObject* stillShot() {
        GameObject* t = makeTemplate("shot");
        addTo<BulletMove>(*t)->speed = {0};
        return t;
    }
    // A fresh enemy template with its pool; spawn() makes the enemy from it.
    GameObject* enemyTemplate() {
        pending = makeTemplate("Enemy");
        addTo<Enemy>(*pending);
        addTo<BulletPool>(*pending);
        return pending;
    }
    template <class P>
    P* enemy() {
        return addTo<P>(*enemyTemplate());
    }
    GameObject* spawn(const Vec3& at = {0, 0, 0}) {
        enemyObject = engine->instantiate(*pending, at, quatFromZ(0));
        return enemyObject;
    }
    // The copies of pool kind k handed out so far, in creation order.
    std::vector<GameObject*> kind(size_t k) const {
        const BulletPool* pool = enemyObject->getComponent<BulletPool>();
        if (k >= pool->poolBulletList.size()) return {};
        return pool->poolBulletList[k];
    }
    static Vec2 heading(const GameObject* b) { return Vec2(b->transform.up()); }

    GameObject* pending = nullptr;
    GameObject* enemyObject = nullptr;
};

}  // namespace cf::testing
