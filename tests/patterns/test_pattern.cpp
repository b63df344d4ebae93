// The pattern base as the families to come use it: two routines side by side handed over as
// the Enemy's pair, templates kept otherwise than in `bullet`, the pool sized from them, and
// both routines ending with the play.

#include <gtest/gtest.h>

#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "patterns/pattern.h"
#include "platform/core/scene_loader.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// Drives a small two-routine pattern through the pattern base, once built in code and once loaded
// from JSON. The Enemy runs both routines side by side; each draws its own kind from the shared
// BulletPool, counts its shots and stops once playEnded() holds. The kind numbers follow the order
// of templates(), so that list and the GetObject calls must change together. The loading test
// checks which component sets a pattern accepts on its object.
struct TwinDnmk : Pattern<TwinDnmk> {
    GameObject* ring = nullptr;
    GameObject* spark = nullptr;
    int rings = 0;
    int sparks = 0;

    static void declare(Declare<TwinDnmk>& d) {
        declarePattern(d).field("ring", &TwinDnmk::ring).field("spark", &TwinDnmk::spark);
    }
    // Both routines are handed over at once; the test below sees them as the Enemy's ien and ien2,
    // with DoubleCoroutine set.
    pattern::Firing firing() { return {Rings(), Sparks(), true}; }
    // Ring is kind 0 and spark kind 1; the pool gets one list for each.
    std::vector<GameObject*> templates() const { return {ring, spark}; }

    Routine Rings() {
        while (true) {
            BP->GetObject(0, {0, 0, 0}, quatFromZ(0));
            ++rings;
            // Tested after the shot and before the wait, so a routine asleep when the play ends
            // wakes, fires once more and then finishes.
            if (playEnded()) co_return;
            co_await waitSeconds(1);
        }
    }
    Routine Sparks() {
        while (true) {
            BP->GetObject(1, {0, 0, 0}, quatFromZ(0));
            ++sparks;
            if (playEnded()) co_return;
            co_await waitSeconds(0.5);
        }
    }
};

class PatternBase : public testing::GameTest {
protected:
    // The JSON rows name the type as a string, so it has to be registered before a prefab is
    // loaded.
    PatternBase() { TypeRegistry::instance().add<TwinDnmk>("TwinDnmk"); }
};

TEST_F(PatternBase, TwoRoutinesRunSideBySideFromTheirOwnKindsAndEndWithThePlay) {
    GameObject* t = makeTemplate("Foe");
    addTo<Enemy>(*t);
    addTo<BulletPool>(*t);
    auto* p = addTo<TwinDnmk>(*t);
    p->ring = makeTemplate("ring");
    p->spark = makeTemplate("spark");
    GameObject* foe = engine->instantiate(*t);
    frames(1);
    const Enemy* enemy = foe->getComponent<Enemy>();
    EXPECT_TRUE(enemy->DoubleCoroutine);
    EXPECT_TRUE(enemy->isDnmkReady);
    const BulletPool* pool = foe->getComponent<BulletPool>();
    // An assertion that stops the test, because both lists are indexed further down.
    ASSERT_EQ(pool->poolBulletList.size(), 2u);

    // The counters run on the spawned copy, not on p, which belongs to the template.
    const TwinDnmk* live = foe->getComponent<TwinDnmk>();
    frames(110);  // 2.2 s of a routine started in the second frame
    // Rings leave at 0, 1 and 2 s, sparks at 0, 0.5, 1, 1.5 and 2 s.
    EXPECT_EQ(live->rings, 3);
    EXPECT_EQ(live->sparks, 5);
    ASSERT_FALSE(pool->poolBulletList[0].empty());
    ASSERT_FALSE(pool->poolBulletList[1].empty());
    EXPECT_EQ(pool->poolBulletList[0][0]->name.rfind("ring", 0), 0u);
    EXPECT_EQ(pool->poolBulletList[1][0]->name.rfind("spark", 0), 0u);
    Enemy::canEnemyMove = false;
    // Another 2 s, long enough to tell an ended routine from a running one: without the end there
    // would be 5 rings and 9 sparks.
    frames(100);
    EXPECT_EQ(live->rings, 4) << "one more, then its end";
    EXPECT_EQ(live->sparks, 6);
    EXPECT_TRUE(enemy->ien.done());
    EXPECT_TRUE(enemy->ien2.done());
}

TEST_F(PatternBase, DataGivesEachPatternItsPoolItsEnemyAndAnObjectToItself) {
    struct Row {
        const char* what;
        const char* components;
        // Matched as a part of the message, so a row may give only its beginning.
        std::string error;  // empty: the template loads
    } rows[] = {
        {"all three", R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "TwinDnmk"})", ""},
        {"no pool", R"({"type": "Enemy"}, {"type": "TwinDnmk"})",
         "Foe: TwinDnmk: needs a BulletPool on its object"},
        {"no enemy", R"({"type": "BulletPool"}, {"type": "TwinDnmk"})",
         "Foe: TwinDnmk: needs an Enemy on its object"},
        {"two patterns",
         R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "TwinDnmk"},
            {"type": "SinWave", "bullet": {"prefab": {"name": "shot"}}})",
         "Foe: TwinDnmk: shares its object with SinWave, but an Enemy runs one pattern"},
        {"the same one twice",
         R"({"type": "Enemy"}, {"type": "BulletPool"}, {"type": "TwinDnmk"}, {"type": "TwinDnmk"})",
         "Foe: TwinDnmk: shares its object with TwinDnmk"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Each row has a file of its own, foe0 to foe4, while the object inside is called Foe, the
        // name the messages quote.
        const std::string name = "foe" + std::to_string(n++);
        writeAsset("prefabs/" + name + ".json",
                   std::string(R"({"name": "Foe", "components": [)") + row.components + "]}");
        try {
            engine->loader().prefab(name);
            // Reached only when the load succeeds, so it fails for a row that expects an error.
            EXPECT_EQ(row.error, "") << row.what << ": loaded";
        } catch (const DataError& e) {
            // Needed beside the search below: an empty string is found in any message, so the row
            // that should load would otherwise pass on an error.
            EXPECT_NE(row.error, "") << row.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos)
                << row.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace cf
