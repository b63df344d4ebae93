// Components that react: taps routed to buttons and click targets, input fields, trails,
// animations and the line-breaking text.
#include <gtest/gtest.h>

#include "japanese_line_rule.h"
#include "platform/engine_support.h"
#include "platform/components/animation.h"
#include "platform/core/camera.h"
#include "platform/components/click_target.h"
#include "platform/engine_types.h"
#include "platform/ui/input_field.h"
#include "platform/ui/line_break_text.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/slider.h"
#include "platform/components/trail_renderer.h"
#include "platform/ui/ui.h"

namespace cf::testing {
namespace {

// Counts calls made through bindings.
struct Counter : Behaviour {
    static inline std::vector<int> calls;
    void hit() { calls.push_back(-1); }
    void hitWith(int n) { calls.push_back(n); }
    static void declare(Declare<Counter>& d) {
        d.method("hit", &Counter::hit).method("hitWith", &Counter::hitWith);
    }
};

class UiComponents : public EngineTest {
protected:
    UiComponents() {
        registerEngineTypes();
        TypeRegistry::instance().add<Counter>("Counter");
        Counter::calls.clear();
        counter = engine->createObject("Counter");
        counter->addComponent<Counter>();
        GameObject* cam = engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform.setLocalPosition({0, 0, -10});
        cam->addComponent<Camera>();
        canvas = engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
    }
    // A button centred on the canvas point (x, y), 200 × 100 reference units.
    Button* button(const char* name, Vec2 at) {
        GameObject* o = engine->createObject(name, canvas);
        o->transform.hasRect = true;
        o->transform.rect = {{0, 0}, {0, 0}, {0.5f, 0.5f}, at, {200, 100}};
        auto* b = o->addComponent<Button>();
        b->onClick.push_back({counter, "Counter.hit", std::nullopt});
        return b;
    }
    // Pointer events in screen pixels, top-left origin, as input files have them.
    void script(std::vector<ScriptedInput::Event> events) {
        engine->setInputSource(std::make_unique<PointerRouter>(
            *engine, std::make_unique<ScriptedInput>(std::move(events), 888.0f)));
    }
    // The screen point (top-left origin) of a canvas point.
    static Vec2 screenOf(Vec2 canvasPoint) {
        float s = 888.0f / 1280;
        return {250 + (canvasPoint.x - 360) * s, 888 - canvasPoint.y * s};
    }
    GameObject* counter = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(UiComponents, TapsPressTheTopmostInteractableButtonOnly) {
    Button* under = button("Under", {360, 640});
    under->onClick[0].call = "Counter.hitWith";
    under->onClick[0].arg = 7;
    button("Over", {360, 640});  // later in the tree: drawn on top, gets the tap
    Button* off = button("Off", {360, 300});
    off->interactable = false;
    Vec2 centre = screenOf({360, 640}), low = screenOf({360, 300});
    script({{2, centre, true},
            {3, centre + Vec2{3, 2}, false},  // tap
            {5, centre, true},
            {6, centre + Vec2{40, 0}, true},
            {7, centre, false},  // drag
            {9, low, true},
            {10, low, false},  // not interactable
            {12, screenOf({100, 640}), true},
            {13, centre, false}});  // began elsewhere
    frames(14);
    EXPECT_EQ(Counter::calls, (std::vector<int>{-1}));

    Counter::calls.clear();
    off->interactable = true;
    off->press();
    EXPECT_EQ(Counter::calls, (std::vector<int>{-1}));
    off->gameObject().setActive(false);
    off->press();
    EXPECT_EQ(Counter::calls.size(), 1u) << "an inactive button ignores presses";
}

TEST_F(UiComponents, ClickTargetsTakeTapsOnWorldObjectsWhenNoButtonIsHit) {
    GameObject* o = engine->createObject("Target");
    o->transform.setLocalPosition({1, 2, 0});
    auto* t = o->addComponent<ClickTarget>();
    t->size = {1, 1};
    t->onClick.push_back({counter, "Counter.hitWith", 3});
    // World (1, 2) is screen (250 + 88.8, 444 - 177.6) from the top left.
    Vec2 at{250 + 88.8f, 444 - 177.6f};
    Vec2 outside = at + Vec2{60, 0};
    script({{2, at, true}, {3, at, false}, {5, outside, true}, {6, outside, false}});
    frames(7);
    EXPECT_EQ(Counter::calls, (std::vector<int>{3}));
}

// A full-screen advert covers the game: beneath it nothing is pressed and no frame of the game
// runs, while the cover's own buttons still work; the frame that uncovers runs in full.
TEST_F(UiComponents, UnderACoverOnlyItsOwnButtonsTakeTapsAndTheGameStandsStill) {
    GameObject* target = engine->createObject("Target");
    auto* t = target->addComponent<ClickTarget>();
    t->size = {10, 10};
    t->onClick.push_back({counter, "Counter.hitWith", 3});
    button("Game", {360, 300})->onClick[0].arg = 1;
    GameObject* cover = engine->createObject("Cover");
    cover->addComponent<Canvas>();
    GameObject* close = engine->createObject("Close", cover);
    close->transform.hasRect = true;
    close->transform.rect = {{0, 0}, {0, 0}, {0.5f, 0.5f}, {360, 640}, {200, 100}};
    close->addComponent<Button>()->onClick.push_back({counter, "Counter.hitWith", 2});
    engine->find("Canvas/Game")->getComponent<Button>()->onClick[0].call = "Counter.hitWith";
    const Vec2 game = screenOf({360, 300}), world = {250, 100}, shut = screenOf({360, 640});
    // A press is held two frames before its release is heard: three frames a tap.
    script({{3, game, true},
            {4, game, false},
            {6, world, true},
            {7, world, false},
            {9, shut, true},
            {10, shut, false}});
    frames(1);
    engine->setCover(cover);
    const double time = engine->time();
    const uint64_t steps = engine->fixedSteps();
    frames(10);
    EXPECT_EQ(Counter::calls, (std::vector<int>{2}));
    EXPECT_EQ(engine->time(), time);
    EXPECT_EQ(engine->fixedSteps(), steps);
    engine->setCover(nullptr);
    frames(1);
    EXPECT_GT(engine->time(), time);
    // A frame-start hook may lift the cover (a key pressing the panel's button).
    engine->setCover(cover);
    frames(1);
    const int lift = Engine::addFrameStartHook([&] { engine->setCover(nullptr); });
    frames(1);
    Engine::removeFrameStartHook(lift);
    EXPECT_EQ(engine->cover(), nullptr);
    engine->setCover(cover);
    engine->destroy(cover);
    frames(1);  // a cover that goes away uncovers
    EXPECT_EQ(engine->cover(), nullptr);
}

TEST_F(UiComponents, InputFieldKeepsDigitsOnlyWithinTheLimitAndReportsTheNumber) {
    GameObject* o = engine->createObject("Field", canvas);
    auto* f = o->addComponent<InputField>();
    f->digitsOnly = true;
    f->characterLimit = 3;
    f->onValueChanged.push_back({counter, "Counter.hitWith", std::nullopt});
    f->onEndEdit.push_back({counter, "Counter.hitWith", 99});  // a fixed argument stays
    f->focus();
    ASSERT_TRUE(f->isFocused());
    f->insertText("1a２-");  // a full-width digit is not an ASCII digit
    f->insertText("2\n34");
    EXPECT_EQ(f->text, "123");
    f->insertText("x");  // nothing accepted: no change reported
    f->backspace();
    f->endEdit();
    EXPECT_EQ(Counter::calls, (std::vector<int>{1, 123, 12, 99}));
    EXPECT_EQ(InputField::focused(), nullptr);

    f->digitsOnly = false;
    f->characterLimit = 2;
    f->text.clear();
    f->insertText("ゃあい");
    EXPECT_EQ(f->text, "ゃあ") << "the limit counts characters, not bytes";
    f->backspace();
    EXPECT_EQ(f->text, "ゃ");
}

// A press puts the value under the finger; it follows the finger beyond the edges (kept in
// range) until the finger lifts; each change is heard once, with the value.
TEST_F(UiComponents, SliderFollowsTheFingerFromThePressUntilItLifts) {
    GameObject* o = engine->createObject("Slider", canvas);
    o->transform.hasRect = true;
    o->transform.rect = {{0, 0}, {0, 0}, {0.5f, 0.5f}, {360, 640}, {400, 60}};
    GameObject* fill = engine->createObject("Fill", o);
    fill->transform.hasRect = true;
    fill->transform.rect = {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}};
    auto* slider = o->addComponent<Slider>();
    slider->fill = fill;
    slider->value = 50;
    slider->onValueChanged.push_back({counter, "Counter.hitWith", std::nullopt});
    button("Beside", {360, 400});
    script({{2, screenOf({260, 640}), true},   // a quarter across
            {3, screenOf({259, 640}), true},   // still a quarter: no second report
            {4, screenOf({900, 900}), true},   // far past the right edge, off the slider
            {5, screenOf({460, 300}), false},  // lifted three quarters across
            {7, screenOf({360, 900}), true},   // a later press elsewhere does not move it
            {8, screenOf({360, 400}), false}});
    frames(3);
    EXPECT_EQ(slider->value, 25);
    EXPECT_FLOAT_EQ(fill->transform.rect.anchorMax.x, 0.25f);
    frames(6);
    EXPECT_EQ(slider->value, 75);
    EXPECT_EQ(Counter::calls, (std::vector<int>{25, 100, 75}));
    EXPECT_EQ(Slider::dragged(), nullptr);
}

TEST_F(UiComponents, TrailSettingTimeToZeroWipesItsPoints) {
    GameObject* o = engine->createObject("Bullet");
    auto* tr = o->addComponent<TrailRenderer>();
    tr->time = 1;
    for (int i = 0; i < 5; ++i) {
        o->transform.setLocalPosition({0.2f * static_cast<float>(i), 0, 0});
        frames(1);
    }
    EXPECT_EQ(tr->points().size(), 5u);
    tr->setTime(0);
    EXPECT_TRUE(tr->points().empty());
    tr->time = 0;  // written directly, as the game does: stays empty while moving
    o->transform.setLocalPosition({3, 0, 0});
    frames(2);
    EXPECT_TRUE(tr->points().empty());
    tr->time = 1;
    frames(1);
    ASSERT_EQ(tr->points().size(), 1u);
    EXPECT_EQ(tr->points().front().position.x, 3) << "no point from before the wipe";
    // Old points age out.
    o->transform.setLocalPosition({4, 0, 0});
    frames(1);
    frames(60);
    EXPECT_EQ(tr->points().size(), 1u);
}

TEST_F(UiComponents, AnimationPlaysItsClipAndCallsTheSiblingOperationAtTheEnd) {
    GameObject* o = engine->createObject("Particle");
    o->addComponent<Counter>();
    auto* a = o->addComponent<Animation>();
    a->length = 0.1f;
    a->fromScale = 1;
    a->toScale = 3;
    a->onEnd = "Counter.hit";
    a->play();
    frames(2, 0.02);  // 0.04 s
    EXPECT_NEAR(o->transform.localScale().x, 1.8f, 1e-3);
    EXPECT_TRUE(Counter::calls.empty());
    frames(4, 0.02);  // past 0.1 s
    EXPECT_EQ(Counter::calls, (std::vector<int>{-1}));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(o->transform.localScale().x, 3, 1e-4);
    frames(10, 0.02);
    EXPECT_EQ(Counter::calls.size(), 1u) << "once per play";

    Validator v;
    a->onEnd = "Counter.missing";
    a->validate(v);
    EXPECT_EQ(v.problems().size(), 1u);
}

TEST(LineBreakTextLayout, JapaneseLinesNeverStartWithClosingMarksOrEndWithOpeningOnes) {
    // Ten pixels a character, eight characters a line: the greedy cut would land on 。」ゃっー.
    auto measure = [](std::string_view s) {
        float n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return 10 * n;
    };
    LineBreakText t;
    t.text = "あいうえおかきく。けこさしすせそ「たちつてとなにぬ」ねのはひふへほまっーみむめも";
    const auto& lines = t.layout(80, measure);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    std::vector<std::string> texts;
    for (const LaidLine& l : lines) {
        EXPECT_LE(l.width, 80);
        joined += l.text;
        texts.push_back(l.text);
    }
    testing::expectJapaneseBreaks(texts);
    EXPECT_EQ(joined, t.text);
    EXPECT_EQ(&t.layout(80, measure), &t.lines()) << "same input: kept";
}

}  // namespace
}  // namespace cf::testing
