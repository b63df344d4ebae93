// The stage's enemy: creation by stage index, the two-frame selection signal, and the pattern's
// routines started, stopped and resumed with the state of play.

#include <gtest/gtest.h>

#include "bullets/bullet_pool.h"
#include "game_support.h"
#include "stage/enemy.h"
#include "stage/pattern_driver.h"
#include "stage/timer.h"

namespace cf {
namespace {

// A pattern that follows the contract and counts its volleys: one at once, then one after every
// 2-second pause while the enemy may move.
struct CountingDnmk : Behaviour {
    static inline int volleys = 0;
    static inline bool holdReady = false;  // the test declares it ready later
    void awake() override { pattern::handOver(*this, Volleys()); }
    void start() override {
        pattern::preparePool(*this, {});
        if (!holdReady) pattern::ready(*this);
    }
    Routine Volleys() {
        while (true) {
            ++volleys;
            if (!Enemy::canEnemyMove) co_return;
            co_await waitSeconds(2);
        }
    }
};

class Stage : public testing::GameTest {
protected:
    Stage() {
        TypeRegistry::instance().add<CountingDnmk>("CountingDnmk");
        CountingDnmk::volleys = 0;
        CountingDnmk::holdReady = false;
    }
    // The enemy with its pattern before or after the Enemy behaviour.
    GameObject* enemyTemplate(bool patternFirst) {
        GameObject* t = makeTemplate("Foe");
        if (patternFirst) addTo<CountingDnmk>(*t);
        addTo<Enemy>(*t);
        addTo<BulletPool>(*t);
        if (!patternFirst) addTo<CountingDnmk>(*t);
        return t;
    }
};

TEST_F(Stage, ManagerMakesTheSelectedEnemyOrWarns) {
    GameObject* foe = enemyTemplate(false);
    struct Case {
        int number;
        bool made;
    } cases[] = {{24, true}, {25, false}, {3, false}, {-1, false}};
    for (const Case& c : cases) {
        Log::clearLines();
        EnemyManager::enemyNumber = c.number;
        GameObject* holder = engine->createObject("Manager");
        auto* manager = holder->addComponent<EnemyManager>();
        manager->enemies.assign(25, nullptr);
        manager->enemies[24] = foe;
        frames(1);
        bool made = engine->find("Foe") != nullptr;
        EXPECT_EQ(made, c.made) << c.number;
        EXPECT_EQ(Log::lines() == std::vector<std::string>{"warning: 見つからねぇ"}, !c.made)
            << c.number;
        engine->destroy(holder);
        if (GameObject* f = engine->find("Foe")) engine->destroy(f);
        frames(1);
    }
}

TEST_F(Stage, EnumChangedLastsTwoManagerUpdates) {
    engine->createObject("Manager")->addComponent<EnemyManager>();
    frames(1);
    EnemyManager::ChangeEnemyNum(7);
    EXPECT_EQ(EnemyManager::enemyNumber, 7);
    frames(1);
    EXPECT_TRUE(EnemyManager::EnumChanged);
    EnemyManager::ChangeEnemyNum(8);  // does not restart the count
    frames(1);
    EXPECT_FALSE(EnemyManager::EnumChanged);
    EXPECT_EQ(EnemyManager::enemyNumber, 8);
}

TEST_F(Stage, PatternStartingFirstFiresInTheSameFrameOtherwiseOneLater) {
    for (bool patternFirst : {true, false}) {
        CountingDnmk::volleys = 0;
        GameObject* foe = engine->instantiate(*enemyTemplate(patternFirst));
        frames(1);
        EXPECT_EQ(CountingDnmk::volleys, patternFirst ? 1 : 0) << patternFirst;
        frames(1);
        EXPECT_EQ(CountingDnmk::volleys, 1) << patternFirst;
        engine->destroy(foe);
        frames(1);
    }
}

TEST_F(Stage, StopInAPauseThenResumeFiresAtOnce) {
    engine->instantiate(*enemyTemplate(true));
    frames(50);  // 1 s: in the first pause
    ASSERT_EQ(CountingDnmk::volleys, 1);
    Timer::gameState = GameState::Stopped;
    frames(300);
    EXPECT_EQ(CountingDnmk::volleys, 1);
    Timer::gameState = GameState::Playing;
    frames(1);  // the continue's frame
    EXPECT_EQ(CountingDnmk::volleys, 2);
    frames(99);
    EXPECT_EQ(CountingDnmk::volleys, 2);
    frames(1);  // a full pause after the resumed volley
    EXPECT_EQ(CountingDnmk::volleys, 3);
}

TEST_F(Stage, AfterTheEndARoutineInAPauseStopsAtItsNextTest) {
    engine->instantiate(*enemyTemplate(true));
    frames(50);
    Enemy::canEnemyMove = false;
    Timer::gameState = GameState::Cleared;
    frames(200);
    // The pause ended, the volley after it was the routine's last.
    EXPECT_EQ(CountingDnmk::volleys, 2);
    EXPECT_TRUE(engine->find("Foe")->getComponent<Enemy>()->ien.done());
}

// A play resumed before the pattern has its pool starts nothing; the pattern's own readiness
// starts the routines once.
TEST_F(Stage, ResumingBeforeThePatternIsReadyFiresNothing) {
    CountingDnmk::holdReady = true;
    GameObject* foe = engine->instantiate(*enemyTemplate(true));
    frames(1);
    Timer::gameState = GameState::Stopped;
    frames(1);
    Timer::gameState = GameState::Playing;
    frames(2);
    EXPECT_EQ(CountingDnmk::volleys, 0);
    pattern::ready(*foe->getComponent<CountingDnmk>());
    frames(1);
    EXPECT_EQ(CountingDnmk::volleys, 1);
    frames(50);
    EXPECT_EQ(CountingDnmk::volleys, 1) << "started once, in its first pause";
}

TEST_F(Stage, EveryEnemyStartRaisesCanEnemyMove) {
    Enemy::canEnemyMove = false;
    engine->instantiate(*enemyTemplate(false));
    frames(1);
    EXPECT_TRUE(Enemy::canEnemyMove);
}

}  // namespace
}  // namespace cf
