// The chunk step against each bullet's own step: a busy field (turns, acceleration windows,
// narrow and wide bounds, rectangles, a tilted and a parented bullet, copies switched off and
// handed out again, bullets crossing the ship, speeds at and across their windows' edges) must come
// out bit for bit the same either way.

#include <gtest/gtest.h>

#include <cstring>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "stage/player.h"
#include "stage/timer.h"

namespace cf {
namespace {

// Plays one seeded scene twice, with BulletColumns::useVectors off and then on, and compares the
// two recordings. Each run builds its own engine, templates and pool, then in every frame switches
// some copies off, fires others, steps the world and records all copies. The random draws depend
// on the list lengths, so a bullet that ends early in one run changes what is drawn afterwards;
// that is why the test looks for the first difference. The flag, the ship's position and the game
// state are static, so a run sets them before it creates any object.
struct Trace {
    std::vector<uint32_t> bits;  // every copy's state after every frame, as raw floats
    std::vector<int> hitFrames;  // frames in which the ship was hit
};

class ChunkStep : public testing::GameTest {
protected:
    // run() leaves the static flag at its last value, so it is switched on again here even when
    // the test stops early.
    ~ChunkStep() override { BulletColumns::useVectors = true; }

    Trace run(bool vectors) {
        BulletColumns::useVectors = vectors;
        Engine world(Engine::Options{assets.path(), {500, 888}});
        Random::seedAll(1);
        Timer::gameState = GameState::Playing;
        Player::staPosition = {0.3f, -0.2f, 0};

        GameObject* ship = world.createObject("Ship");
        ship->setTag("Player");
        ship->transform.setPosition({0.3f, -0.2f, 0});
        GameObject* effect = world.createObject("Effect", ship);
        effect->setActive(false);
        ship->addComponent<Player>();

        std::vector<GameObject*> kinds;
        auto add = [&](const char* name) {
            GameObject* t = world.newObject(true);
            t->name = name;
            auto* m = static_cast<BulletMove*>(
                world.newBehaviour(*t, *TypeRegistry::infoOf<BulletMove>()));
            m->colliderY = 0.05f;
            kinds.push_back(t);
            return m;
        };
        add("straight");
        BulletMove* turning = add("turning");
        // Two phases: 0.3 s turning 3 degrees a step, then 4.5 degrees a step the other way. The
        // second lasts 100 s, far beyond the 3 s of the run (150 frames of 0.02 s), so time never
        // ends this programme.
        turning->speed = {2, 1};
        turning->rotate = {30, -45};
        turning->kasokudo = {0, 0};
        turning->MaxSpeed = {0, 0};
        turning->MinSpeed = {0, 0};
        turning->time = {0.3f, 100};
        BulletMove* speeding = add("speeding");
        speeding->speed = {0.5f};
        speeding->kasokudo = {0.05f};
        speeding->MaxSpeed = {3};
        speeding->MinSpeed = {0};
        // Acceleration windows at their edges: a speed exactly at MinSpeed stays there, one
        // that crosses MaxSpeed stops beyond it.
        BulletMove* atMin = add("atMin");
        atMin->speed = {1};
        atMin->kasokudo = {0.05f};
        atMin->MaxSpeed = {3};
        atMin->MinSpeed = {1};
        BulletMove* crossing = add("crossing");
        // 2.5 goes to 2.8 and then to 3.1, past MaxSpeed, and stays there: two additions in all.
        crossing->speed = {2.5f};
        crossing->kasokudo = {0.3f};
        crossing->MaxSpeed = {3};
        crossing->MinSpeed = {1};
        BulletMove* boxed = add("boxed");
        // Shots start anywhere in x from -3 to 3 and y from -4.5 to 4.5, so a start can already be
        // out of these bounds.
        boxed->leftdown = {-2, -2};
        boxed->rightup = {2, 2};
        BulletMove* bar = add("bar");
        bar->shikaku = true;
        bar->colliderX = 0.4f;
        bar->rotate = {7};

        GameObject* owner = world.createObject("Enemy");
        auto* pool = owner->addComponent<BulletPool>();
        pool->poolBulletList.resize(kinds.size());
        pool->poolObj.resize(kinds.size());
        for (size_t k = 0; k < kinds.size(); ++k) pool->ResetPool(kinds[k], static_cast<int>(k));

        Random r(7);
        auto fire = [&] {
            int k = static_cast<int>(r.range(0, static_cast<int>(kinds.size())));
            // Braces evaluate left to right, so x is drawn before y with every compiler.
            Vec3 at{r.range(-3.0f, 3.0f), r.range(-4.5f, 4.5f), 0};
            return pool->GetObject(k, at, quatFromZ(r.range(0.0f, 360.0f)));
        };
        for (int i = 0; i < 1500; ++i) fire();
        GameObject* tilted = fire();
        tilted->transform.setRotation(quatFromEuler({20, 0, 45}));
        GameObject* holder = world.createObject("Holder");
        GameObject* parented = fire();
        // Off while its parent changes, so it is enabled again as a child of the holder.
        parented->setActive(false);
        parented->setParent(holder);
        parented->setActive(true);

        Trace trace;
        for (int frame = 0; frame < 150; ++frame) {
            holder->transform.setPosition({0.01f * frame, 0, 0});
            for (int i = 0; i < 20; ++i) {
                const auto& list = pool->poolBulletList[r.range(0, static_cast<int>(kinds.size()))];
                GameObject* o =
                    list[static_cast<size_t>(r.range(0, static_cast<int>(list.size())))];
                if (o != parented) o->setActive(false);
            }
            for (int i = 0; i < 25; ++i) fire();
            world.frame(0.02);
            // Switched off again after each hit so that the next one shows; several hits in one
            // frame count as one.
            if (effect->activeSelf()) {
                trace.hitFrames.push_back(frame);
                effect->setActive(false);
            }
            for (const auto& list : pool->poolBulletList) {
                for (GameObject* o : list) {
                    const BulletMove& m = *o->getComponent<BulletMove>();
                    const Vec3 p = o->transform.localPosition();
                    const Quat q = o->transform.localRotation();
                    const std::array<float, 5> e = m.element.values();
                    // Thirteen values a copy: active flag, position, rotation, element. The % 13
                    // in the failure message relies on this count and order.
                    float values[] = {o->activeSelf() ? 1.0f : 0.0f,
                                      p.x,
                                      p.y,
                                      p.z,
                                      q.w,
                                      q.x,
                                      q.y,
                                      q.z,
                                      e[0],
                                      e[1],
                                      e[2],
                                      e[3],
                                      e[4]};
                    for (float v : values) {
                        uint32_t u;
                        // Comparing the bits tells 0 from -0 and lets identical NaNs match, which
                        // comparing floats would not.
                        std::memcpy(&u, &v, 4);
                        trace.bits.push_back(u);
                    }
                }
            }
        }
        for (GameObject* t : kinds) world.freeTemplate(t);
        return trace;
    }
};

TEST_F(ChunkStep, MatchesEveryBulletsOwnStepBitForBit) {
    const Trace own = run(false);
    const Trace chunk = run(true);
    ASSERT_FALSE(own.hitFrames.empty()) << "the field should cross the ship";
    EXPECT_EQ(chunk.hitFrames, own.hitFrames);
    ASSERT_EQ(chunk.bits.size(), own.bits.size());
    size_t firstDifference = 0;
    // Equal sizes were asserted above, so one index serves both. For a difference at 2610 the
    // message gives 10, which is e[2].
    while (firstDifference < own.bits.size() &&
           own.bits[firstDifference] == chunk.bits[firstDifference]) {
        ++firstDifference;
    }
    EXPECT_EQ(firstDifference, own.bits.size()) << "state entry " << firstDifference % 13;
}

}  // namespace
}  // namespace cf
