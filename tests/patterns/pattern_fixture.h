#pragma once
// What the pattern family tests share: a ship tagged "Player", a camera, enemy templates made by
// hand (an Enemy, a BulletPool and the pattern), still bullets, and counts of what is in flight.

#include <string>
#include <vector>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "platform/core/camera.h"
#include "platform/core/scene_loader.h"
#include "stage/enemy.h"

namespace cf::testing {

class PatternTest : public GameTest {
protected:
    PatternTest() {
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setPosition({0, 0, -10});
        engine->addComponent<Camera>(*cam);
        ship = engine->createObject("Ship");
        ship->setTag("Player");
        ship->transform.setPosition({0, -4.5f, 0});
    }
    // A bullet that stays where it is put, for `seconds`.
    GameObject* stillShot(float seconds = 100) {
        GameObject* t = makeTemplate("shot");
        auto* m = addTo<BulletMove>(*t);
        m->speed = {0};
        m->time = {seconds};
        return t;
    }
    // The pattern on a fresh enemy template (under `parent` when given); spawn() makes it.
    template <class P>
    P* enemy(GameObject* parent = nullptr) {
        GameObject* t = makeTemplate("Enemy", parent);
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        if (!parent) pending = t;
        return addTo<P>(*t);
    }
    GameObject* spawn() { return engine->instantiate(*pending); }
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

    GameObject* ship = nullptr;
    GameObject* pending = nullptr;
};

}  // namespace cf::testing
