// The order of reactions: copies, activation, enabling, start, the per-frame passes, deferred
// destruction and scene loads. Each scenario compares the whole sequence of logged reactions.

#include <gtest/gtest.h>

#include "platform/engine_support.h"
#include "platform/core/scene_loader.h"

namespace cf {
namespace {

using testing::EngineTest;
using testing::Events;
using testing::ProbeA;
using testing::ProbeB;

// The tree mixes the two probe types at different depths, so that tree order and type order give
// different sequences. Depth first the behaviours come as A, B, B, A, A; grouped by type they come
// as A, A, A, B, B. A pass that ran in the wrong order would show in the log.
class Lifecycle : public EngineTest {
protected:
    // root [A, B]
    //   mid [B]
    //     leaf [A]
    //   side [A]
    GameObject* tree() {
        // The order of these calls is part of the expected results: A is added to root before B,
        // and mid with its leaf stands before side.
        GameObject* root = makeTemplate("root");
        addTo<ProbeA>(*root);
        addTo<ProbeB>(*root);
        GameObject* mid = makeTemplate("mid", root);
        addTo<ProbeB>(*mid);
        GameObject* leaf = makeTemplate("leaf", mid);
        addTo<ProbeA>(*leaf);
        GameObject* side = makeTemplate("side", root);
        addTo<ProbeA>(*side);
        return root;
    }
};

TEST_F(Lifecycle, CopyOfActiveTemplateWakesDepthFirstBeforeReturning) {
    // No frame has run when the log is first read, so awake and enable must both have come from
    // inside instantiate. Each behaviour gets its enable straight after its awake, before the next
    // one wakes.
    GameObject* copy = engine->instantiate(*tree());
    EXPECT_EQ(take(), (Events{"root.A:awake", "root.A:enable", "root.B:awake", "root.B:enable",
                              "mid.B:awake", "mid.B:enable", "leaf.A:awake", "leaf.A:enable",
                              "side.A:awake", "side.A:enable"}));
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_FALSE(copy->isTemplate());

    // Starts in tree order before the first fixed step; the passes go type by type in the
    // registry's order, within a type in creation order.
    frames(1);
    EXPECT_EQ(take(), (Events{"root.A:start", "root.B:start", "mid.B:start", "leaf.A:start",
                              "side.A:start", "root.A:fixed", "leaf.A:fixed", "side.A:fixed",
                              "root.B:fixed", "mid.B:fixed", "root.A:update", "leaf.A:update",
                              "side.A:update", "root.B:update", "mid.B:update"}));
    frames(1);
    // The second frame repeats both passes without any start.
    EXPECT_EQ(take(), (Events{"root.A:fixed", "leaf.A:fixed", "side.A:fixed", "root.B:fixed",
                              "mid.B:fixed", "root.A:update", "leaf.A:update", "side.A:update",
                              "root.B:update", "mid.B:update"}));
}

TEST_F(Lifecycle, CopyMadeInactiveWakesAtItsFirstActivation) {
    GameObject* shape = makeTemplate("shot");
    addTo<ProbeA>(*shape);
    GameObject* child = makeTemplate("spark", shape);
    addTo<ProbeB>(*child);
    // Switching the template off logs nothing, and its copy takes over the inactive state. The
    // empty log after two frames covers both: no awake, no start and no passes.
    shape->setActive(false);

    GameObject* copy = engine->instantiate(*shape);
    frames(2);
    EXPECT_EQ(take(), Events{});

    // The waking happens inside setActive, not at the next frame. The child wakes too, as its own
    // flag was on all along and just its parent held it back.
    copy->setActive(true);
    EXPECT_EQ(take(), (Events{"shot.A:awake", "shot.A:enable", "spark.B:awake", "spark.B:enable"}));
    frames(1);
    EXPECT_EQ(take(), (Events{"shot.A:start", "spark.B:start", "shot.A:fixed", "spark.B:fixed",
                              "shot.A:update", "spark.B:update"}));

    // A second activation is no first one: onEnable only, and no second start.
    copy->setActive(false);
    // Both switches log at once, parent before child, and the frame then adds its passes behind
    // them; a single read of the log covers all three calls.
    copy->setActive(true);
    frames(1);
    EXPECT_EQ(take(),
              (Events{"shot.A:disable", "spark.B:disable", "shot.A:enable", "spark.B:enable",
                      "shot.A:fixed", "spark.B:fixed", "shot.A:update", "spark.B:update"}));
}

TEST_F(Lifecycle, ActivationReachesOnlyTheSubtreeThatBecameActive) {
    GameObject* root = makeTemplate("root");
    addTo<ProbeA>(*root);
    GameObject* open = makeTemplate("open", root);
    addTo<ProbeA>(*open);
    GameObject* shut = makeTemplate("shut", root);
    addTo<ProbeA>(*shut);
    GameObject* inner = makeTemplate("inner", shut);
    addTo<ProbeA>(*inner);
    // Only shut's own flag goes off. inner keeps its flag on, which is why it wakes together with
    // shut later without a call of its own.
    shut->setActive(false);

    GameObject* copy = engine->instantiate(*root);
    EXPECT_EQ(take(), (Events{"root.A:awake", "root.A:enable", "open.A:awake", "open.A:enable"}));
    GameObject* copyShut = copy->find("shut");
    ASSERT_NE(copyShut, nullptr);
    EXPECT_FALSE(copyShut->activeInHierarchy());

    // root and open are already awake and enabled, so they must not appear again here.
    copyShut->setActive(true);
    EXPECT_EQ(take(), (Events{"shut.A:awake", "shut.A:enable", "inner.A:awake", "inner.A:enable"}));

    // Deactivating an object under an inactive parent changes nothing that runs.
    copy->setActive(false);
    EXPECT_EQ(take(),
              (Events{"root.A:disable", "open.A:disable", "shut.A:disable", "inner.A:disable"}));
    // The object's own flag changes while its parent is off. Nothing is logged, because open got
    // its disable along with the parent, but the flag is remembered: when the parent comes back,
    // root, shut and inner are enabled and open is left out.
    copy->find("open")->setActive(false);
    EXPECT_EQ(take(), Events{});
    copy->setActive(true);
    EXPECT_EQ(take(), (Events{"root.A:enable", "shut.A:enable", "inner.A:enable"}));
    EXPECT_FALSE(copy->find("open")->activeInHierarchy());
}

TEST_F(Lifecycle, DisabledBehaviourStartsWhenFirstEnabledAndGetsNoFrames) {
    GameObject* shape = makeTemplate("gun");
    // The disabled state belongs to the component and is carried into the copy. It does not stop
    // awake, which depends on the object being active: gun.A wakes but gets no enable, start or
    // passes.
    addTo<ProbeA>(*shape)->setEnabled(false);
    addTo<ProbeB>(*shape);

    GameObject* copy = engine->instantiate(*shape);
    frames(2);
    EXPECT_EQ(take(), (Events{"gun.A:awake", "gun.B:awake", "gun.B:enable", "gun.B:start",
                              "gun.B:fixed", "gun.B:update", "gun.B:fixed", "gun.B:update"}));

    auto* a = copy->getComponent<ProbeA>();
    // Enabling logs onEnable at once, while the start waits for the next frame and comes before
    // that frame's fixed step.
    a->setEnabled(true);
    EXPECT_EQ(take(), Events{"gun.A:enable"});
    frames(1);
    EXPECT_EQ(take(), (Events{"gun.A:start", "gun.A:fixed", "gun.B:fixed", "gun.A:update",
                              "gun.B:update"}));

    // The log is read once for two frames: in the first just B gets its passes, in the second A is
    // back in front of it. A has started before, so enabling it again brings no second start.
    a->setEnabled(false);
    frames(1);
    a->setEnabled(true);
    frames(1);
    EXPECT_EQ(take(), (Events{"gun.A:disable", "gun.B:fixed", "gun.B:update", "gun.A:enable",
                              "gun.A:fixed", "gun.B:fixed", "gun.A:update", "gun.B:update"}));
}

TEST_F(Lifecycle, StartWaitsUntilEnabledAndActiveAtTheTimeStartsRun) {
    // Objects made with createObject are live, unlike the templates, so each addComponent wakes
    // and enables its behaviour on the spot.
    GameObject* o = engine->createObject("o");
    auto* a = engine->addComponent<ProbeA>(*o);
    auto* b = engine->addComponent<ProbeB>(*o);
    EXPECT_EQ(take(), (Events{"o.A:awake", "o.A:enable", "o.B:awake", "o.B:enable"}));

    // Switched off again before the frame: neither starts, nor gets frames.
    a->setEnabled(false);
    // A was disabled by its own flag already, so switching the object off logs a disable for B
    // alone.
    o->setActive(false);
    frames(2);
    EXPECT_EQ(take(), (Events{"o.A:disable", "o.B:disable"}));

    // Activation enables B but not A, whose own flag is still off. B's start, put off two frames
    // ago, runs now; A's follows a frame later, once it is enabled.
    o->setActive(true);
    frames(1);
    EXPECT_EQ(take(), (Events{"o.B:enable", "o.B:start", "o.B:fixed", "o.B:update"}));
    a->setEnabled(true);
    frames(1);
    EXPECT_EQ(take(), (Events{"o.A:enable", "o.A:start", "o.A:fixed", "o.B:fixed", "o.A:update",
                              "o.B:update"}));
    (void)b;
}

TEST_F(Lifecycle, ObjectMadeDuringUpdateStartsBeforeItsFirstFixedStep) {
    GameObject* shot = makeTemplate("shot");
    addTo<ProbeB>(*shot);
    GameObject* gun = engine->createObject("gun");
    engine->addComponent<ProbeA>(*gun);
    // This frame uses up gun's own start, and the log is emptied so that the lists below begin
    // with the spawn.
    frames(1);
    take();

    int spawned = 0;
    // The hook runs after the reaction is logged, so the copy's awake follows gun.A:update. The
    // counter is reached just for gun's updates, so the second frame spawns nothing more.
    testing::reactionHook() = [&](Behaviour& b, std::string_view what) {
        if (what == "update" && b.gameObject().name == "gun" && spawned++ == 0) {
            b.engine().instantiate(*shot);
        }
    };
    // The shot gets no update in the frame that made it, although the B pass comes after the A
    // pass it was made in. Its start opens the second frame, ahead of the fixed steps.
    frames(2);
    EXPECT_EQ(take(), (Events{"gun.A:fixed", "gun.A:update", "shot.B:awake", "shot.B:enable",
                              "shot.B:start", "gun.A:fixed", "shot.B:fixed", "gun.A:update",
                              "shot.B:update"}));
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrame) {
    GameObject* doomed = engine->createObject("doomed");
    engine->addComponent<ProbeA>(*doomed);
    GameObject* part = engine->createObject("part", doomed);
    engine->addComponent<ProbeB>(*part);
    GameObject* idle = engine->createObject("idle", doomed);
    // The object is made inactive before its behaviour is added; the other way round the behaviour
    // would wake at once.
    idle->setActive(false);
    engine->addComponent<ProbeB>(*idle);  // never awake
    // Same type as on doomed and created after it, so its update falls behind the destroy call
    // within the same pass.
    GameObject* later = engine->createObject("later");
    engine->addComponent<ProbeA>(*later);
    frames(1);
    take();

    testing::reactionHook() = [&](Behaviour& b, std::string_view what) {
        if (what == "update" && b.gameObject().name == "doomed") {
            // The call marks the object at once but leaves it usable: the behaviour whose update
            // is running belongs to it, and part still gets its update afterwards.
            b.engine().destroy(&b.gameObject());
            b.engine().destroy(&b.gameObject());  // twice is once
            EXPECT_TRUE(b.gameObject().isDestroyed());
        }
    };
    frames(1);
    // The later object still updates after the destroy call; then onDisable of the active part
    // of the tree, then onDestroy of everything that woke ("idle" never did).
    EXPECT_EQ(take(), (Events{"doomed.A:fixed", "later.A:fixed", "part.B:fixed", "doomed.A:update",
                              "later.A:update", "part.B:update", "doomed.A:disable",
                              "part.B:disable", "doomed.A:destroy", "part.B:destroy"}));
    EXPECT_EQ(engine->find("doomed"), nullptr);
    EXPECT_EQ(engine->roots(), std::vector<GameObject*>{later});
    frames(1);
    EXPECT_EQ(take(), (Events{"later.A:fixed", "later.A:update"}));
}

// A copy destroyed in the frame it was made is freed before its start ran: that start never
// runs, even when a later copy's behaviour takes over the freed memory, and the others start in
// the order they were queued.
TEST_F(Lifecycle, CopyFreedBeforeItsStartNeverStarts) {
    // s2 and s4 carry the same behaviour type, so the memory freed by one fits the other. x has
    // another type and is queued between them.
    GameObject* s1 = makeTemplate("s1");
    addTo<ProbeB>(*s1);
    GameObject* s2 = makeTemplate("s2");
    addTo<ProbeB>(*s2);
    GameObject* x = makeTemplate("x");
    addTo<ProbeA>(*x);
    GameObject* s4 = makeTemplate("s4");
    addTo<ProbeB>(*s4);
    GameObject* gun = engine->createObject("gun");
    engine->addComponent<ProbeA>(*gun);
    frames(1);
    take();

    int fired = 0;
    const Behaviour* freed = nullptr;
    testing::reactionHook() = [&](Behaviour& b, std::string_view what) {
        if (what != "update" || b.gameObject().name != "gun" || fired++ > 0) return;
        b.engine().instantiate(*s1);
        GameObject* doomed = b.engine().instantiate(*s2);
        // Kept for comparing addresses; once the frame ends it points to freed memory and must not
        // be read through.
        freed = doomed->components()[0];
        b.engine().destroy(doomed);
        b.engine().instantiate(*x);
    };
    frames(1);
    // s2 gets its disable and destroy although it never started, since it had woken.
    EXPECT_EQ(take(),
              (Events{"gun.A:fixed", "gun.A:update", "s1.B:awake", "s1.B:enable", "s2.B:awake",
                      "s2.B:enable", "x.A:awake", "x.A:enable", "s2.B:disable", "s2.B:destroy"}));
    // The next copy's behaviour is made where the freed one was, and queued after x's.
    EXPECT_EQ(engine->instantiate(*s4)->components()[0], freed);
    frames(1);
    Events starts;
    for (const std::string& e : take()) {
        if (e.ends_with(":start")) starts.push_back(e);
    }
    // If the entry queued for s2 were still matched by address, s4 would start in its place and
    // the order would be s1, s4, x. The right order has s4 last.
    EXPECT_EQ(starts, (Events{"s1.B:start", "x.A:start", "s4.B:start"}));
}

TEST_F(Lifecycle, DestroyedChildLeavesItsParent) {
    GameObject* parent = engine->createObject("parent");
    GameObject* child = engine->createObject("child", parent);
    engine->addComponent<ProbeA>(*child);
    take();
    // Until the frame ends the child stays in its parent's list. Destroyed between frames, it
    // still lives through the whole next frame, start included, before its disable and destroy.
    engine->destroy(child);
    EXPECT_EQ(parent->children().size(), 1u);
    frames(1);
    EXPECT_EQ(take(), (Events{"child.A:start", "child.A:fixed", "child.A:update", "child.A:disable",
                              "child.A:destroy"}));
    EXPECT_TRUE(parent->children().empty());
}

// --- scenes ----------------------------------------------------------------------------------

class Scenes : public EngineTest {
protected:
    // First has a nested child, Second an object that begins inactive, and Broken names a
    // component type that does not exist.
    void SetUp() override {
        writeAsset("scenes/First.json", R"({"name": "First", "objects": [
            {"name": "menu", "components": [{"type": "ProbeA"}],
             "children": [{"name": "button", "components": [{"type": "ProbeB"}]}]}]})");
        writeAsset("scenes/Second.json", R"({"name": "Second", "objects": [
            {"name": "stage", "components": [{"type": "ProbeA"}]},
            {"name": "hud", "active": false, "components": [{"type": "ProbeB"}]}]})");
        writeAsset("scenes/Broken.json", R"({"name": "Broken", "objects": [
            {"name": "x", "components": [{"type": "NoSuchType"}]}]})");
    }
};

TEST_F(Scenes, LoadRequestedDuringAFrameHappensAtItsEnd) {
    std::vector<std::string> told;
    // The listener writes into the same log as the reactions, so its place among them is checked
    // too: after the new scene's objects woke, with the active scene name already changed.
    engine->addSceneLoadedListener([&](const std::string& name) {
        told.push_back(name);
        testing::events().push_back("loaded " + name + " as " + engine->activeSceneName());
    });
    // Unlike loadScene below, openScene loads before it returns: the log is full without a frame
    // having run.
    engine->openScene("First");
    EXPECT_EQ(take(), (Events{"menu.A:awake", "menu.A:enable", "button.B:awake", "button.B:enable",
                              "loaded First as First"}));

    GameObject* keeper = engine->createObject("keeper");
    engine->addComponent<ProbeB>(*engine->createObject("held", keeper));
    engine->dontDestroyOnLoad(keeper->child(0));  // marks its top-level object
    frames(1);
    take();

    std::string seenDuringFrame;
    // menu asks for the next scene from its own update, so the old scene must survive until the
    // frame's passes are over.
    testing::reactionHook() = [&](Behaviour& b, std::string_view what) {
        if (what == "update" && b.gameObject().name == "menu") {
            b.engine().loadScene("Second");
            seenDuringFrame = b.engine().activeSceneName();
        }
    };
    frames(1);
    testing::reactionHook() = nullptr;
    EXPECT_EQ(seenDuringFrame, "First");
    // The old scene is disabled and destroyed before anything of the new one wakes. held logs its
    // passes but no disable, and hud is missing because it loads inactive.
    EXPECT_EQ(take(), (Events{"menu.A:fixed", "button.B:fixed", "held.B:fixed", "menu.A:update",
                              "button.B:update", "held.B:update", "menu.A:disable",
                              "button.B:disable", "menu.A:destroy", "button.B:destroy",
                              "stage.A:awake", "stage.A:enable", "loaded Second as Second"}));
    EXPECT_EQ(told, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(engine->activeSceneName(), "Second");
    EXPECT_EQ(engine->find("menu"), nullptr);
    EXPECT_EQ(engine->find("keeper/held"), keeper->child(0));
    ASSERT_NE(engine->find("hud"), nullptr);
    EXPECT_FALSE(engine->find("hud")->activeInHierarchy());

    frames(1);
    // held goes on without a second awake or start, which shows it is the same behaviour and not a
    // new one.
    EXPECT_EQ(take(), (Events{"stage.A:start", "stage.A:fixed", "held.B:fixed", "stage.A:update",
                              "held.B:update"}));
}

TEST_F(Scenes, BrokenSceneLeavesTheOldOneStanding) {
    engine->openScene("First");
    take();
    EXPECT_THROW(engine->openScene("Broken"), DataError);
    // The empty log shows that the failed load neither took down any of First nor woke anything of
    // Broken.
    EXPECT_EQ(take(), Events{});
    EXPECT_EQ(engine->activeSceneName(), "First");
    ASSERT_NE(engine->find("menu/button"), nullptr);
    EXPECT_TRUE(engine->find("menu/button")->activeInHierarchy());
}

}  // namespace
}  // namespace cf
