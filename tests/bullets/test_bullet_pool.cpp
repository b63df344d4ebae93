// The pool hands out the first free copy in creation order, names new copies 1, 2, 3 …, forgets a
// kind on reset, and gives the same answers as a scan of the list whoever deactivates the copies.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bullets/bullet_move.h"
#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "platform/engine_support.h"

namespace cf {
namespace {

class Pool : public testing::GameTest {
protected:
    Pool() {
        owner = engine->createObject("Enemy");
        pool = owner->addComponent<BulletPool>();
        pool->poolBulletList.resize(2);
        pool->poolObj.resize(2);
        shot = makeTemplate("shot");
        addTo<BulletMove>(*shot);
    }
    GameObject* get(int kind = 0) { return pool->GetObject(kind, {1, 2, 0}, quatFromZ(90)); }

    GameObject* owner;
    BulletPool* pool;
    GameObject* shot;
};

TEST_F(Pool, NewCopiesAreNamedInOrderAndFreeOnesAreReusedFirst) {
    pool->ResetPool(shot, 0);
    GameObject* a = get();
    EXPECT_EQ(a->name, "shot1");
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_NEAR(a->transform.position().y, 2, 1e-6);
    EXPECT_NEAR(a->transform.angleZ(), 90, 1e-3);
    GameObject* b = get();
    GameObject* c = get();
    EXPECT_EQ(c->name, "shot3");

    b->setActive(false);
    EXPECT_EQ(get(), b);  // deactivated this frame, handed out again at once
    EXPECT_EQ(pool->poolBulletList[0], (std::vector<GameObject*>{a, b, c}));

    // Deactivated by anyone, in any order: the earliest copy comes first.
    c->setActive(false);
    a->setActive(false);
    EXPECT_EQ(get(), a);
    EXPECT_EQ(get(), c);
    EXPECT_EQ(get()->name, "shot4");
}

TEST_F(Pool, CreatePoolPrefillsParkedCopiesAndResetForgetsThem) {
    pool->CreatePool(shot, 0, 1024);
    ASSERT_EQ(pool->poolBulletList[0].size(), 1024u);
    for (GameObject* o : pool->poolBulletList[0]) ASSERT_FALSE(o->activeSelf());
    // The bullet's disable reaction parks it.
    EXPECT_EQ(pool->poolBulletList[0][5]->transform.position(), Vec3(0, -10, 0));
    EXPECT_EQ(get(), pool->poolBulletList[0][0]);

    GameObject* old = pool->poolBulletList[0][1];
    pool->ResetPool(shot, 0);
    GameObject* fresh = get();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->name, "shot1");
    ASSERT_EQ(pool->poolBulletList[0].size(), 1u);
    // A forgotten copy may be activated freely; the pool no longer follows it.
    old->setActive(true);
    old->setActive(false);
    EXPECT_EQ(pool->poolBulletList[0].size(), 1u);
}

TEST_F(Pool, KindsAreIndependent) {
    GameObject* other = makeTemplate("rice");
    addTo<BulletMove>(*other);
    pool->ResetPool(shot, 0);
    pool->ResetPool(other, 1);
    get(0)->setActive(false);
    EXPECT_EQ(get(1)->name, "rice1");
    EXPECT_EQ(get(0)->name, "shot1");
}

// The list as the rule states it: the first copy whose own flag is off, else a new one.
GameObject* naiveExpected(const std::vector<GameObject*>& list) {
    for (GameObject* o : list) {
        if (!o->activeSelf()) return o;
    }
    return nullptr;
}

TEST_F(Pool, SameAnswersAsAScanWithAndWithoutDeactivations) {
    GameObject* plain = makeTemplate("plain");  // no behaviours: only the pool touches it
    for (bool deactivate : {false, true}) {
        pool->ResetPool(plain, 0);
        pool->ResetPool(shot, 1);
        Random r(deactivate ? 11 : 5);
        for (int step = 0; step < 3000; ++step) {
            int kind = r.range(0, 2);
            auto& list = pool->poolBulletList[static_cast<size_t>(kind)];
            if (deactivate && !list.empty() && r.range(0, 3) == 0) {
                // Someone else switches copies off (and sometimes on again).
                GameObject* o =
                    list[static_cast<size_t>(r.range(0, static_cast<int>(list.size())))];
                o->setActive(r.range(0, 4) == 0);
                continue;
            }
            GameObject* expected = naiveExpected(list);
            size_t before = list.size();
            GameObject* got = pool->GetObject(kind, {0, 0, 0}, Quat(1, 0, 0, 0));
            if (expected) {
                ASSERT_EQ(got, expected) << "step " << step;
                ASSERT_EQ(list.size(), before);
            } else {
                ASSERT_EQ(list.size(), before + 1);
                ASSERT_EQ(list.back(), got);
            }
            ASSERT_TRUE(got->activeSelf());
        }
    }
}

TEST_F(Pool, ACopyDestroyedByOtherCodeIsNeverHandedOut) {
    pool->ResetPool(shot, 0);
    GameObject* a = get();
    GameObject* b = get();
    a->setActive(false);
    engine->destroy(a);
    frames(1);
    EXPECT_EQ(pool->poolBulletList[0][0], nullptr);
    b->setActive(false);
    EXPECT_EQ(get(), b);
}

// A copy's enable reaction runs inside the request that hands it out: asking for another copy
// there, or switching itself off again, meets the list as it stands at that moment.
TEST_F(Pool, AReactionDuringAHandOutSeesTheListAsItStands) {
    testing::registerProbes();
    GameObject* probe = makeTemplate("probe");
    addTo<testing::ProbeA>(*probe);
    pool->CreatePool(probe, 0, 4);
    const auto& list = pool->poolBulletList[0];
    GameObject* nested = nullptr;
    int switchOffs = 1;
    testing::reactionHook() = [&](Behaviour& b, std::string_view what) {
        if (what != "enable") return;
        if (&b.gameObject() == list[0]) nested = get();
        if (&b.gameObject() == list[2] && switchOffs-- > 0) b.gameObject().setActive(false);
    };
    testing::events().clear();
    EXPECT_EQ(get(), list[0]);
    EXPECT_EQ(nested, list[1]);
    EXPECT_EQ(testing::events(), (std::vector<std::string>{"probe1.A:enable", "probe2.A:enable"}));
    GameObject* off = get();
    EXPECT_EQ(off, list[2]);
    EXPECT_FALSE(off->activeSelf());
    EXPECT_EQ(pool->FreeCount(0), 2);
    EXPECT_EQ(get(), list[2]);  // free again, so first again
    EXPECT_TRUE(list[2]->activeSelf());
    EXPECT_EQ(get(), list[3]);
    EXPECT_EQ(get()->name, "probe5");
    EXPECT_EQ(pool->FreeCount(0), 0);
    testing::reactionHook() = nullptr;
}

// Takes, frees and new slots in any order, across a level boundary (4,096 slots): the set agrees
// with a plain list of flags on the lowest free slot and the count.
TEST(FirstFreeSet, TakesTheLowestFreeSlotAsAListOfFlagsWould) {
    FirstFreeSet s;
    std::vector<char> model;
    auto lowest = [&] {
        for (size_t i = 0; i < model.size(); ++i) {
            if (model[i]) return i;
        }
        return FirstFreeSet::npos;
    };
    Random r(9);
    size_t freeCount = 0;
    for (int step = 0; step < 12000; ++step) {
        const int op = r.range(0, 10);
        if (op < 4 || model.empty()) {
            const bool isFree = r.range(0, 2) == 0;
            s.push(isFree);
            model.push_back(isFree);
            freeCount += isFree;
        } else if (op < 7) {
            const auto slot = static_cast<size_t>(r.range(0, static_cast<int>(model.size())));
            const bool isFree = r.range(0, 2) == 0;
            s.set(slot, isFree);
            if ((model[slot] != 0) != isFree) isFree ? ++freeCount : --freeCount;
            model[slot] = isFree;
        } else {
            const size_t expected = lowest();
            ASSERT_EQ(s.first(), expected) << "step " << step;
            ASSERT_EQ(s.take(), expected) << "step " << step;
            if (expected != FirstFreeSet::npos) {
                model[expected] = false;
                --freeCount;
            }
        }
        ASSERT_EQ(s.freeCount(), freeCount) << "step " << step;
    }
    ASSERT_GT(model.size(), 4096u);
    // Emptied by takes alone, in slot order.
    for (size_t expected = lowest(); expected != FirstFreeSet::npos; expected = lowest()) {
        ASSERT_EQ(s.take(), expected);
        model[expected] = false;
    }
    EXPECT_EQ(s.take(), FirstFreeSet::npos);
    EXPECT_EQ(s.freeCount(), 0u);
}

TEST(FirstFreeSet, FindsTheLowestFreeSlotAcrossLevels) {
    FirstFreeSet s;
    EXPECT_EQ(s.first(), FirstFreeSet::npos);
    for (int i = 0; i < 70000; ++i) s.push(false);
    EXPECT_EQ(s.first(), FirstFreeSet::npos);
    for (size_t slot : {69999u, 4097u, 64u, 63u}) {
        s.set(slot, true);
        EXPECT_EQ(s.first(), slot);
    }
    s.set(63, false);
    s.set(64, false);
    EXPECT_EQ(s.first(), 4097u);
    s.push(true);
    s.set(4097, false);
    EXPECT_EQ(s.first(), 69999u);
    s.set(69999, false);
    EXPECT_EQ(s.first(), 70000u);
}

}  // namespace
}  // namespace cf
