/*
 * Moves between scenes and runs the title's fades. A press on a SceneMoveButton updates story
 * progress, game state or stage number as its flags say, then hands a scene name to
 * SceneMoveEffect, which brings its image to full opacity frame by frame before loading. What the
 * next scene needs travels in statics (the stage number, the game state, AfterNEXT's flag) and in
 * the store. On the title, a touch starts the routines of both SleepText and Sleep, each guarded
 * by its own sleep value, and SleepText's goes on to load the next scene. FadeIn, ThanksFade and
 * ActiveSwitch each act on their own object alone.
 */
#include "menus/transitions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menus/controls.h"
#include "menus/stored.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/base/portable_math.h"
#include "platform/base/store.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/ui/pointer_router.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/globals.h"
#include "stage/timer.h"
#include "stage/progress.h"

namespace cf {

namespace {

// π/180 in single precision, as the title's angles use it.
constexpr float kDegree = 0.017453292f;

// Linear in each channel: w = 0 gives a, w = 1 gives b. Nothing is clamped here, so callers must
// keep w within 0 to 1.
Color blend(const Color& a, const Color& b, float w) {
    return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w,
            a.a + (b.a - a.a) * w};
}

}  // namespace

// --- SceneMoveEffect -------------------------------------------------------------------------

void SceneMoveEffect::declare(Declare<SceneMoveEffect>& d) {
    d.field("fadeSpeed", &SceneMoveEffect::fadeSpeed, tuning::kFraction)
        .working("image", &SceneMoveEffect::image)
        .working("rootPosi", &SceneMoveEffect::rootPosi)
        .working("loading", &SceneMoveEffect::loading_);
}

void SceneMoveEffect::validate(Validator& v) const {
    // Written as a negation so that a NaN is refused too.
    if (!(fadeSpeed > 0)) v.error("fadeSpeed", "must be above 0, or the fade never ends");
    if (!getComponent<Image>()) v.error("image", "needs an Image on the same object");
}

void SceneMoveEffect::awake() { image = getComponent<Image>(); }

void SceneMoveEffect::LoadScene(const std::string& scene) {
    // A second tap during the fade would load twice (and the next-stage button would count twice).
    if (loading_) return;
    loading_ = true;
    startRoutine(Load(scene));
}

// The scene name is taken by value because the routine outlives the call that started it; a
// reference could dangle across the frames of the fade.
Routine SceneMoveEffect::Load(std::string scene) {
    rootPosi = transform().root().position();
    transform().rect.anchoredPosition = {rootPosi.x, rootPosi.y};
    // The step is per frame, not per second: from alpha 0, a fadeSpeed of 0.25 takes 4 frames.
    // Without an Image the loop is skipped and the scene loads at once.
    while (image && image->color.a < 1) {
        image->color.a += fadeSpeed;
        co_await nextFrame();
    }
    if (GameObject* child = gameObject().child(0)) child->setActive(true);
    engine().loadScene(scene);
}

// --- SceneMoveButton -------------------------------------------------------------------------

void SceneMoveButton::declare(Declare<SceneMoveButton>& d) {
    d.field("sceneName", &SceneMoveButton::sceneName)
        .field("sme", &SceneMoveButton::sme)
        .field("isStart", &SceneMoveButton::isStart)
        .field("isTutorial", &SceneMoveButton::isTutorial)
        .field("isNextStage", &SceneMoveButton::isNextStage)
        .field("isViewMode", &SceneMoveButton::isViewMode)
        .working("SME", &SceneMoveButton::SME)
        .method("Onclick", &SceneMoveButton::Onclick);
}

void SceneMoveButton::validate(Validator& v) const {
    if (sceneName.empty()) v.error("sceneName", "names no scene");
    if (!sme) v.error("sme", "needs the object that carries the scene's SceneMoveEffect");
}

void SceneMoveButton::start() {
    SME = sme ? sme->getComponent<SceneMoveEffect>() : nullptr;
    if (!SME) Log::error(gameObject().path() + ": sme carries no SceneMoveEffect");
}

void SceneMoveButton::Onclick() {
    // Must come before the writes below. LoadScene() would refuse a second load by itself, but the
    // stage number would already have been raised again.
    if (!SME || SME->isLoading()) return;
    // Left from the pause, the stage stays stopped behind the fade; the next scene plays at 1.
    if (!engine().pause().leave()) Time::setTimeScale(1);
    if (isTutorial) stored::write(engine(), progress::kPrologue.key, 2);
    if (isStart) Timer::gameState = GameState::Playing;
    if (isNextStage) {
        // Stage numbers start at 0, so kStages - 1 is the last one. There is no next stage to
        // count up to, and the button's own sceneName is replaced.
        if (EnemyManager::enemyNumber == progress::kStages - 1) {
            // Watching the last stage earns nothing: only a real clear leads to the ending.
            sceneName = Timer::gameState != GameState::ViewMode && stored::endingDue(engine())
                            ? "prologue"
                            : "StageSelect";
        } else {
            ++EnemyManager::enemyNumber;
            Log::info(std::to_string(EnemyManager::enemyNumber));
            // Read by AfterNEXT::start() in a scene started later.
            AfterNEXT::isAfterNext = true;
        }
    }
    // Comes after the next-stage branch: set earlier, it would make a button with both flags fail
    // the ending test there.
    if (isViewMode) Timer::gameState = GameState::ViewMode;
    SME->LoadScene(sceneName);
}

// --- AfterNEXT -------------------------------------------------------------------------------

void AfterNEXT::declare(Declare<AfterNEXT>& d) {
    d.global("isAfterNext", &AfterNEXT::isAfterNext)
        .working("canvasPosi", &AfterNEXT::canvasPosi)
        .working("RT", &AfterNEXT::RT);
}

void AfterNEXT::start() {
    RT = &transform().rect;
    canvasPosi = &transform().root().rect;
    // The flag is static so that it survives the scene load, and it is cleared on first use so
    // that it serves one start only. With several of these in a scene, only the first to start
    // would be moved.
    if (isAfterNext) {
        RT->anchoredPosition = canvasPosi->anchoredPosition;
        isAfterNext = false;
    }
}

// --- FadeIn ----------------------------------------------------------------------------------

void FadeIn::declare(Declare<FadeIn>& d) {
    d.working("text", &FadeIn::text)
        .working("timeRange", &FadeIn::timeRange)
        .working("endTime", &FadeIn::endTime)
        .working("passedTime", &FadeIn::passedTime)
        .field("startColor", &FadeIn::startColor)
        .field("endColor", &FadeIn::endColor);
}

void FadeIn::start() {
    text = getComponent<Text>();
    passedTime = static_cast<float>(Time::realtimeSinceStartup());
    endTime = passedTime + timeRange;
}

void FadeIn::update() {
    // passedTime is the last clock reading, not a duration. The update that first reads a time at
    // or past endTime still draws, with w clamped to 1, so the text ends on endColor; later ones
    // return here. A timeRange of 0 returns at once and never reaches the division.
    if (!(endTime > passedTime)) return;
    passedTime = static_cast<float>(Time::realtimeSinceStartup());
    // With timeRange 2 and a start at 10, endTime is 12; at 11.5 w is 1 - 0.5 / 2 = 0.75.
    const float w = std::clamp(1 - (endTime - passedTime) / timeRange, 0.0f, 1.0f);
    if (text) text->color = blend(startColor, endColor, w);
}

// --- ThanksFade ------------------------------------------------------------------------------

void ThanksFade::declare(Declare<ThanksFade>& d) {
    d.working("text", &ThanksFade::text).working("time", &ThanksFade::time);
}

// Resetting the time here lets the message play in full each time the object is switched on again.
void ThanksFade::onEnable() {
    text = getComponent<Text>();
    time = 0;
}

void ThanksFade::update() {
    time += Time::deltaTime();
    if (text) {
        // Full white for the first second, then fading over the next: at 1.25 s alpha is 0.75.
        // Past 2 s the object switches itself off.
        text->color = blend({1, 1, 1, 1}, {1, 1, 1, 0}, std::clamp(time - 1, 0.0f, 1.0f));
    }
    if (time > 2) gameObject().setActive(false);
}

// --- SleepText -------------------------------------------------------------------------------

void SleepText::declare(Declare<SleepText>& d) {
    // Degrees a frame of a quarter turn
    d.field("speed", &SleepText::speed, {1, 90})
        .working("text", &SleepText::text)
        .working("sleep", &SleepText::sleep)
        .working("n", &SleepText::n)
        .routine("ChangeColor", &SleepText::ChangeColor);
}

void SleepText::validate(Validator& v) const {
    // ChangeColor() waits for n to equal 0 exactly. From 90, a speed of 30 gets there in three
    // steps, while 40 goes 50, 10, -30 and passes it.
    if (speed <= 0 || 90 % speed != 0) {
        v.error("speed", "must be a divisor of 90, or the title never moves on");
    }
}

std::string SleepText::nextScene(int prologue, int clearedStage) {
    // An ending earned and not yet seen (the player left the last clear by another button) is
    // played on the next visit.
    return prologue <= 2 || progress::endingDue(prologue, clearedStage) ? "prologue"
                                                                        : "StageSelect";
}

void SleepText::start() {
    if (!globals::isDevelopperMode) ads::mobileAds().initialize(ads::settings().appId);
    // The desktop build's window is always 500 × 888 and windowed: the runner opens it so.
    text = getComponent<Text>();
    if (Store* store = engine().store()) {
        progress::decideLanguage(*store);
        store->saveInBackground();
    }
}

// A touch wakes the title, unless it presses one of the title's own buttons (the language
// buttons) or the settings are open: choosing a language or closing the settings by a tap beside
// them must not also leave the screen.
static bool touchWakesTitle(Engine& engine) {
    // Asks whether the button is held, not whether it has just gone down, because the callers run
    // in physics steps and the frame of the press may hold none.
    return Input::getMouseButton() && PointerRouter::pressedElement() == nullptr &&
           !OutsideOfPopup::anyOpen(engine);
}

void SleepText::update() {
    // A key's press lasts one frame, which may hold no physics step: heard here.
    if (sleep == 0 && Input::controls().has(ControlAction::Confirm) &&
        !OutsideOfPopup::anyOpen(engine())) {
        sleep = 1;
        startRoutine("ChangeColor");
    }
}

void SleepText::fixedUpdate() {
    // Shares the sleep value with update(), so a key and a touch together still start only one
    // routine.
    if (touchWakesTitle(engine()) && sleep == 0) {
        sleep = 1;
        startRoutine("ChangeColor");
    }
}

// Brightens the text while n falls to 0, waits a second, then darkens it as n climbs back, and
// loads once n is past 90. At speed 30 the angles drawn are 90, 60, 30, then 0, 30, 60, 90, and
// 120 loads the scene.
Routine SleepText::ChangeColor() {
    while (sleep == 1) {
        const float g = portable::cos(static_cast<float>(n) * kDegree);
        if (text) text->color = {g, g, g, 1};
        n -= speed;
        if (n == 0) sleep = 2;
        co_await nextFrame();
    }
    co_await waitSeconds(1);
    for (;;) {
        if (n > 90) {
            // The progress is read only now, after the fade, so the choice rests on the values
            // stored at this moment.
            engine().loadScene(nextScene(stored::read(engine(), progress::kPrologue),
                                         stored::read(engine(), progress::kClearedStage)));
            co_return;
        }
        const float g = portable::cos(static_cast<float>(n) * kDegree);
        if (text) text->color = {g, g, g, 1};
        n += speed;
        co_await nextFrame();
    }
}

// --- Sleep -----------------------------------------------------------------------------------

void Sleep::declare(Declare<Sleep>& d) {
    // Degrees a frame of a quarter turn
    d.field("speed", &Sleep::speed, {0, 90})
        .working("sleep", &Sleep::sleep)
        .working("n", &Sleep::n)
        .working("SR", &Sleep::SR)
        .routine("Change", &Sleep::Change);
}

void Sleep::validate(Validator& v) const {
    // The routine ends only when the angle lands on 0 exactly; step it as the routine does.
    float angle = 90;
    // A speed of 0.5 lands on 0 after 180 steps; 4 goes from 2 to -2 and is refused, as is 0,
    // which leaves the angle at 90. The step limit ends the loop for a speed so small that
    // subtracting it no longer changes the float.
    for (int i = 0; speed > 0 && angle > 0 && i < 100000; ++i) angle -= speed;
    if (angle != 0) v.error("speed", "must step 90 down to exactly 0, or the picture never ends");
}

void Sleep::start() {
    sleep = 0;
    SR = getComponent<SpriteRenderer>();
}

void Sleep::fixedUpdate() {
    if (touchWakesTitle(engine()) && sleep == 0) {
        sleep = 1;
        startRoutine("Change");
    }
}

// Darkens the picture as the sine falls with n. The routine ends before drawing angle 0, so the
// last shade is the sine of one step.
Routine Sleep::Change() {
    for (;;) {
        const float s = portable::sin(n * kDegree);
        if (SR) SR->color = {s, s, s, 1};
        n -= speed;
        if (n == 0) {
            sleep = 2;
            co_return;
        }
        co_await nextFrame();
    }
}

// --- ActiveSwitch ----------------------------------------------------------------------------

void ActiveSwitch::declare(Declare<ActiveSwitch>& d) {
    // Both methods keep no state and act on the object that carries the component.
    d.method("Show", &ActiveSwitch::Show).method("Hide", &ActiveSwitch::Hide);
}

void ActiveSwitch::Show() { gameObject().setActive(true); }

void ActiveSwitch::Hide() { gameObject().setActive(false); }

}  // namespace cf
