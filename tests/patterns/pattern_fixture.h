#pragma once
// What the pattern family tests share: a camera, a ship tagged "Player", enemy templates made by
// hand (an Enemy, a BulletPool and the pattern), bullets that stand where they are fired (so
// their place and heading can be read afterwards), and what is in flight.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "platform/core/camera.h"
#include "platform/core/scene_loader.h"
#include "stage/enemy.h"

namespace cf::testing {

// Loads a one-object scene of pattern components and reads what the loader says of it.
class PatternLoadTest : public GameTest {
protected:
    // Opens a one-object scene whose enemy carries `components`; returns the load error, or ""
    // when it loaded.
    std::string loadError(const std::string& components, const std::string& tag = "") {
        writeAsset(
            "scenes/Bad.json",
            R"({"name": "Bad", "objects": [{"name": "Stage", "children": [{"name": "Emitter",)" +
                (tag.empty() ? std::string() : R"("tag": ")" + tag + "\",") + R"("components": [)" +
                components + "]}]}]}");
        try {
            engine->openScene("Bad");
        } catch (const DataError& e) {
            return e.what();
        }
        return "";
    }

    // The scene's emitter carries an Enemy, its pool and `components`, and its load fails
    // naming the file, the object and `field`.
    void expectRejected(const std::string& components, const std::string& field) {
        const std::string m =
            loadError(R"({"type": "Enemy"}, {"type": "BulletPool"}, )" + components);
        if (m.empty()) {
            ADD_FAILURE() << field << " loaded without an error";
        } else {
            EXPECT_NE(m.find("Bad.json: Stage/Emitter: " + field), std::string::npos) << m;
        }
    }
};

class PatternTest : public PatternLoadTest {
protected:
    // Where the ship waits: in the play field's lower part, as in a stage, or far below it,
    // where no bullet reaches it.
    static constexpr float kShipInPlay = -4.5f;
    static constexpr float kShipOutOfReach = -40;

    explicit PatternTest(float shipY = kShipInPlay) {
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setPosition({0, 0, -10});
        engine->addComponent<Camera>(*cam);
        ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->transform.setPosition({0, shipY, 0});
    }
    // A bullet that stays where it is put, for `seconds`.
    GameObject* stillShot(float seconds = 100) {
        GameObject* t = makeTemplate("shot");
        auto* m = addTo<BulletMove>(*t);
        m->speed = {0};
        m->time = {seconds};
        return t;
    }
    // A fresh enemy template with its pool (under `parent` when given); spawn() makes the enemy
    // from the last one made at the top.
    GameObject* enemyTemplate(GameObject* parent = nullptr) {
        GameObject* t = makeTemplate("Enemy", parent);
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        if (!parent) pending = t;
        return t;
    }
    template <class P>
    P* enemy(GameObject* parent = nullptr) {
        return addTo<P>(*enemyTemplate(parent));
    }
    GameObject* spawn() { return enemyObject = engine->instantiate(*pending); }
    GameObject* spawn(const Vec3& at) {
        return enemyObject = engine->instantiate(*pending, at, quatFromZ(0));
    }
    // The copies of pool kind k handed out so far by the last enemy spawned, in creation order.
    std::vector<GameObject*> kind(size_t k) const {
        const BulletPool* pool = enemyObject->getComponent<BulletPool>();
        if (k >= pool->poolBulletList.size()) return {};
        return pool->poolBulletList[k];
    }
    static Vec2 heading(const GameObject* b) { return Vec2(b->transform.up()); }
    static int active(const std::vector<GameObject*>& list) {
        int n = 0;
        for (GameObject* o : list) n += o->activeSelf();
        return n;
    }
    static std::vector<GameObject*> activeOnes(const std::vector<GameObject*>& list) {
        std::vector<GameObject*> out;
        for (GameObject* o : list) {
            if (o->activeSelf()) out.push_back(o);
        }
        return out;
    }
    GameObject* ship = nullptr;
    GameObject* pending = nullptr;
    GameObject* enemyObject = nullptr;
};

}  // namespace cf::testing
