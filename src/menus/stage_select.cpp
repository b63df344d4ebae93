/*
 * Runs the stage select: a scrolling path of stage badges, the panels over it, and the captions
 * for the chosen stage. A fixed set of StageChange items serves the whole path by jumping a page
 * when it leaves the view. A click on one sets EnemyManager::enemyNumber, which the marker, the
 * panels and the texts read, mostly prompted by EnemyManager::EnumChanged. CameraMove scrolls the
 * view; PanelFold slides the panels away while it is scrolled by hand and asks CameraMove to ease
 * when a chosen badge would lie under them. Timer::isHardMode selects which progress and records
 * are shown.
 */
#include "menus/stage_select.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "menus/stored.h"
#include "platform/base/placeholders.h"
#include "platform/components/click_target.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"
#include "stage/enemy.h"
#include "stage/timer.h"
#include "platform/base/utf8.h"
#include "stage/progress.h"

namespace cf {

namespace {

// One page of the path in world units, and the items on it.
constexpr float kPage = 10.8f;
// Goes with kPage: a jump of one page in height has to change the stage number by exactly this
// many.
constexpr int kItems = 12;

}  // namespace

// --- StageChange -----------------------------------------------------------------------------

void StageChange::declare(Declare<StageChange>& d) {
    d.field("stageNum", &StageChange::stageNum, {0, progress::kStages - 1})
        .field("Locked", &StageChange::Locked)
        .field("notCleared", &StageChange::notCleared)
        .field("cleared", &StageChange::cleared)
        .working("SR", &StageChange::SR)
        .working("CPosi", &StageChange::CPosi)
        .working("CCPosi", &StageChange::CCPosi)
        .working("camObj", &StageChange::camObj)
        .working("cam", &StageChange::cam)
        .working("oldBool", &StageChange::oldBool)
        .working("clearedStage", &StageChange::clearedStage)
        .method("Select", &StageChange::Select);
}

void StageChange::validate(Validator& v) const {
    if (stageNum < 0 || stageNum >= progress::kStages) {
        v.error("stageNum", std::to_string(stageNum) + " is not a stage (0 to " +
                                std::to_string(progress::kStages - 1) + ")");
    }
    if (Locked.empty()) v.error("Locked", "needs a picture");
    if (notCleared.empty()) v.error("notCleared", "needs a picture");
    if (cleared.empty()) v.error("cleared", "needs a picture");
    if (!getComponent<SpriteRenderer>()) v.error("SR", "needs a SpriteRenderer on the same object");
}

// Looks at the code of stage and mode together. Cleared is tested first; of the rest, just the
// code right after the stored one is open. With 4 stored, code 5 is NotCleared, and a code 6 that
// does not count as cleared is Locked.
StageChange::Look StageChange::lookOf(int stage, bool hard, int s) {
    const int c = progress::stageCode(stage, hard);
    if (progress::isCleared(c, s)) return Look::Cleared;
    if (c == s + 1) return Look::NotCleared;
    return Look::Locked;
}

void StageChange::start() {
    SR = getComponent<SpriteRenderer>();
    camObj = engine().findWithTag("MainCamera");
    cam = camObj ? camObj->getComponent<Camera>() : nullptr;
    // Read once per start and kept, so later calls of SpriteChange(), after a page jump or a
    // switch of mode, need no access to the store.
    clearedStage = stored::read(engine(), progress::kClearedStage);
    SpriteChange();
}

void StageChange::SpriteChange() {
    if (!SR) return;
    switch (lookOf(stageNum, Timer::isHardMode, clearedStage)) {
        case Look::Cleared:
            SR->sprite = cleared;
            break;
        case Look::NotCleared:
            SR->sprite = notCleared;
            break;
        case Look::Locked:
            SR->sprite = Locked;
            break;
    }
}

// The direction of a possible jump: 1 (a page up) for an item in the lower half of the view, -1 (a
// page down) from the middle upwards.
int StageChange::ReturnInt(Vec3 v) { return v.y < 0.5f ? 1 : -1; }

void StageChange::fixedUpdate() {
    // oldBool is the mode last drawn. Since both are booleans, flipping it makes it equal to the
    // current mode again.
    if (oldBool != Timer::isHardMode) {
        SpriteChange();
        oldBool = !oldBool;
    }
    if (!cam) return;
    const Vec3 p = transform().position();
    CPosi = cam->worldToViewportPoint(p);
    const int d = ReturnInt(CPosi);
    // A point 3.6 world units from the item, on the side it would jump towards.
    CCPosi = cam->worldToViewportPoint(p + Vec3{0, 3.6f * static_cast<float>(d), 0});
    // The item must be more than a twentieth of the view outside it. Then its distance to the far
    // edge is compared with the shifted point's distance to the near edge. In a view 10 units
    // high, an item at y -0.1 has d = 1 and the shifted point at 0.26: 1.1 is more than 0.26, so
    // it jumps.
    if ((CPosi.y < -0.05f || CPosi.y > 1.05f) &&
        std::abs(CPosi.y - static_cast<float>(d + 1) / 2) >
            std::abs(static_cast<float>(d - 1) / 2 + CCPosi.y)) {
        ChangePosi(d, p);
    }
}

// Turns the item into the one a page further on: stage 3 moved up becomes 15, 10.8 units higher
// and mirrored in x, as the path swings to the other side on alternate pages. Moved down it would
// be -9, so it stays where it is, which ends the path at the first and last stage.
void StageChange::ChangePosi(int i, Vec3 posi) {
    const int n = stageNum + kItems * i;
    if (n < 0 || n >= progress::kStages) return;
    stageNum = n;
    transform().setPosition({-posi.x, posi.y + kPage * static_cast<float>(i), 0});
    SpriteChange();
}

// Selects whatever stage the item stands for at that moment, a locked one too: the look is not
// consulted here.
void StageChange::Select() {
    if (stageNum >= 0) EnemyManager::ChangeEnemyNum(stageNum);
}

// --- StageNumber -----------------------------------------------------------------------------

void StageNumber::declare(Declare<StageNumber>& d) {
    d.field("digitPrefix", &StageNumber::digitPrefix)
        .field("spacing", &StageNumber::spacing, tuning::kLength)
        .working("item", &StageNumber::item)
        .working("shown", &StageNumber::shown);
}

void StageNumber::validate(Validator& v) const {
    if (gameObject().children().size() < 2 ||
        !gameObject().child(0)->getComponent<SpriteRenderer>() ||
        !gameObject().child(1)->getComponent<SpriteRenderer>()) {
        v.error("digitPrefix", "needs two children with a SpriteRenderer (tens, then ones)");
    }
}

void StageNumber::start() {
    GameObject* parent = gameObject().parent();
    // Without a parent carrying a StageChange, item is null and update() leaves the digits as they
    // are.
    item = parent ? parent->getComponent<StageChange>() : nullptr;
}

void StageNumber::update() {
    // The item's number changes when it jumps a page, so it is compared each frame and the digits
    // are redrawn on a difference.
    if (item && item->stageNum != shown) show(item->stageNum);
}

void StageNumber::show(int number) {
    // Noted before the checks below, so a missing child or renderer is not tried again each frame
    // for the same number.
    shown = number;
    GameObject* tens = gameObject().child(0);
    GameObject* ones = gameObject().child(1);
    if (!tens || !ones) return;
    auto* tensSR = tens->getComponent<SpriteRenderer>();
    auto* onesSR = ones->getComponent<SpriteRenderer>();
    if (!tensSR || !onesSR) return;
    // Below 10 the tens digit is hidden and the ones digit sits in the middle: 7 is drawn at 0.
    // For 23 the 2 goes half a spacing to the left and the 3 half a spacing to the right.
    const bool two = number >= 10;
    tens->setActive(two);
    if (two) tensSR->sprite.name = digitPrefix + std::to_string(number / 10 % 10);
    onesSR->sprite.name = digitPrefix + std::to_string(number % 10);
    tens->transform.setLocalPosition({-spacing / 2, 0, 0});
    ones->transform.setLocalPosition({two ? spacing / 2 : 0, 0, 0});
}

// --- UnderPanels ----------------------------------------------------------------------------

void UnderPanels::declare(Declare<UnderPanels>& d) {
    d.field("panels", &UnderPanels::panels)
        .working("shown", &UnderPanels::shown_)
        .working("area", &UnderPanels::area);
}

void UnderPanels::validate(Validator& v) const {
    if (!getComponent<ClickTarget>()) v.error("area", "needs the item's ClickTarget beside it");
    for (const GameObject* p : panels) {
        if (!p) v.error("panels", "names an object that does not exist");
    }
}

void UnderPanels::start() { area = getComponent<ClickTarget>(); }

// The share of a click area, 0 to 1, that lies under the panel covering most of it, measured in
// screen pixels. Shares are not added up: two panels over 0.3 each give 0.3. Without a main
// camera, or for an area of no size, the answer is 0.
float UnderPanels::coveredShare(const ClickTarget& area, const std::vector<GameObject*>& panels) {
    Camera* camera = Camera::main();
    if (!camera) return 0;
    const Vec3 centre = area.transform().position() + Vec3(area.offset, 0);
    const Vec3 a = camera->worldToScreenPoint(centre - Vec3(area.size / 2.0f, 0));
    const Vec3 b = camera->worldToScreenPoint(centre + Vec3(area.size / 2.0f, 0));
    // Sorted, so the overlap sums below hold whichever way round the corners are projected.
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float low = std::min(a.y, b.y), high = std::max(a.y, b.y);
    const float whole = (right - left) * (high - low);
    if (whole <= 0) return 0;
    const Vec2 screen = area.engine().screenSize();
    float most = 0;
    for (const GameObject* panel : panels) {
        if (!panel || !panel->activeInHierarchy()) continue;
        Vec2 reference{720, 1280};
        // Climbs to the root without stopping, so with nested canvases the outermost one sets the
        // reference resolution; 720 by 1280 stands in when there is none.
        for (const GameObject* p = panel; p; p = p->parent()) {
            if (const Canvas* c = p->getComponent<Canvas>()) reference = c->referenceResolution;
        }
        const CanvasScaler scaler = CanvasScaler::fit(
            reference, {0, 0, static_cast<int>(screen.x), static_cast<int>(screen.y)});
        float x, y, w, h;  // from the top left
        scaler.toPixels(rectOf(*panel, reference), x, y, w, h);
        const float across = std::min(right, x + w) - std::max(left, x);
        // The panel's y runs down from the top while the badge's runs up from the bottom, so it is
        // turned over. On a screen 1280 high, a panel at y 900 with height 200 spans 180 to 380
        // from the bottom.
        const float up = std::min(high, screen.y - y) - std::max(low, screen.y - y - h);
        // Both overlaps must be positive: a panel apart from the badge in both directions would
        // otherwise give a positive product of two negatives.
        if (across > 0 && up > 0) most = std::max(most, across * up / whole);
    }
    return most;
}

void UnderPanels::lateUpdate() {
    if (!area) return;
    const float covered = coveredShare(*area, panels);
    shown_ = 1 - covered;
    // Clicks stop at half covered, while the fading is gradual: 0.3 covered leaves the badge at
    // 0.7 opacity and still clickable, 0.5 makes it deaf.
    area->interactable = covered < 0.5f;
    // The badge and its digits.
    std::function<void(GameObject&)> fade = [&](GameObject& o) {
        if (auto* sr = o.getComponent<SpriteRenderer>()) sr->color.a = shown_;
        for (GameObject* c : o.children()) fade(*c);
    };
    fade(gameObject());
}

// --- StageMarker ----------------------------------------------------------------------------

void StageMarker::declare(Declare<StageMarker>& d) { d.working("SR", &StageMarker::SR); }

void StageMarker::start() { SR = getComponent<SpriteRenderer>(); }

// Follows the selected stage, not a fixed object, because items change their number as the path
// scrolls. The search is repeated each frame for that reason; should two items match, the last one
// visited counts.
void StageMarker::lateUpdate() {
    const GameObject* shown = nullptr;
    engine().forEach<StageChange>([&](StageChange& item) {
        if (item.isActiveAndEnabled() && item.stageNum == EnemyManager::enemyNumber) {
            shown = &item.gameObject();
        }
    });
    if (shown) transform().setPosition(shown->transform.position());
    const UnderPanels* fade = shown ? shown->getComponent<UnderPanels>() : nullptr;
    // Invisible while no item on the path carries the selected stage, as faded as the badge it
    // marks when that has UnderPanels, and fully opaque otherwise.
    if (SR) SR->color.a = !shown ? 0 : fade ? fade->shown() : 1;
}

// --- CameraMove ------------------------------------------------------------------------------

void CameraMove::declare(Declare<CameraMove>& d) {
    d.global("lastPosiY", &CameraMove::lastPosiY)
        .working("cameraPos", &CameraMove::cameraPos)
        .working("mousePos", &CameraMove::mousePos)
        .working("upRightPosi", &CameraMove::upRightPosi)
        .working("downRightPosi", &CameraMove::downRightPosi)
        .working("cam", &CameraMove::cam)
        .working("yRange", &CameraMove::yRange)
        .method("OnSceneChange", &CameraMove::OnSceneChange);
}

void CameraMove::start() {
    // lastPosiY is static and so outlives the scene: the view comes back to where OnSceneChange()
    // left it.
    transform().setPosition({0, lastPosiY, -10});
    cam = getComponent<Camera>();
    if (!cam) return;
    upRightPosi = cam->viewportToWorldPoint({0, 0, 10});
    downRightPosi = cam->viewportToWorldPoint({0, 1, 10});
    // The height of the view in world units, which turns a drag measured in viewport shares into a
    // distance.
    yRange = std::abs(downRightPosi.y - upRightPosi.y);
}

void CameraMove::update() { CameraControl(); }

// Drag, wheel and easing all move the same position, in this order. A drag or a wheel step drops
// the easing target first, so that the last step does not pull the view back.
void CameraMove::CameraControl() {
    if (!cam) return;
    const PointerState& p = Input::pointer();
    const Vec3 viewport = cam->screenToViewportPoint({p.position.x, p.position.y, 0});
    if (p.wentDown) {
        cameraPos = transform().position();
        mousePos = viewport;
        dragging = true;
    }
    // A press carried over from the scene before has no start to follow from.
    if (p.held && dragging) {
        // Measured from where the press began, not from the last frame, so rounding does not add
        // up. With yRange 10, a finger 0.1 higher puts the camera 1 unit lower, and the path
        // follows the finger.
        const float y =
            std::clamp(cameraPos.y + (mousePos.y - viewport.y) * yRange, kLowestY, kHighestY);
        if (y != transform().position().y) easeTarget.reset();  // the finger takes over
        transform().setPosition({0, y, -10});
    }
    if (p.released) {
        cameraPos = {0, 0, 0};
        mousePos = {0, 0, 0};
        dragging = false;
    }
    // The wheel and Page Up/Down move the view along the path, up with the wheel turned up.
    if (const float scroll = Input::controls().scroll; scroll != 0 && !dragging) {
        easeTarget.reset();
        const float y =
            std::clamp(transform().position().y + scroll * kScrollStep, kLowestY, kHighestY);
        transform().setPosition({0, y, -10});
    }
    if (easeTarget) {
        // A fifth of the way each frame: about a quarter of a second to settle.
        const float y = transform().position().y;
        // From 0 towards 10 the steps land on 2, 3.6, 4.88 and so on. Fifths alone would never
        // arrive, so within 0.01 the target itself is taken, which also makes the exact comparison
        // below come true.
        const float next =
            std::abs(*easeTarget - y) < 0.01f ? *easeTarget : y + (*easeTarget - y) * 0.2f;
        transform().setPosition({0, next, -10});
        if (next == *easeTarget) easeTarget.reset();
    }
}

// --- PanelFold -------------------------------------------------------------------------------

namespace {
// How far the panels slide out (canvas units to the left; world units to the right for the
// plot), and in how long.
constexpr float kFoldCanvas = 800, kFoldWorld = 3.5f, kFoldSeconds = 0.18f;
// Where a picked badge is brought to when the panels would cover it: low on the screen.
constexpr float kClearViewportY = 0.3f;
}  // namespace

void PanelFold::declare(Declare<PanelFold>& d) {
    d.field("panels", &PanelFold::panels)
        .field("plot", &PanelFold::plot)
        .field("view", &PanelFold::view)
        .working("fold", &PanelFold::fold)
        .working("folding", &PanelFold::folding);
}

void PanelFold::validate(Validator& v) const {
    for (const GameObject* p : panels) {
        if (!p) v.error("panels", "names an object that does not exist");
    }
    if (!view) v.error("view", "needs the camera that scrolls the path");
}

// Takes the present places as the unfolded ones, so the panels must still be at rest when this
// runs. A missing panel gets an entry too, which keeps restAt and panels in step by index.
void PanelFold::start() {
    camera = view ? view->getComponent<CameraMove>() : nullptr;
    restAt.clear();
    for (const GameObject* p : panels)
        restAt.push_back(p ? p->transform.rect.anchoredPosition : Vec2{0, 0});
    if (plot) plotRest = plot->transform.localPosition();
    lastViewY = view ? view->transform.position().y : 0;
}

// Sets each place from its rest position and fold, never from the present one, so repeated calls
// do not drift. A fold of 0.25 gives e = 0.15625 and moves the panels 125 units left; 0.5 gives
// 400.
void PanelFold::place() {
    // Smoothstep: out and back without a jolt.
    const float e = fold * fold * (3 - 2 * fold);
    for (size_t i = 0; i < panels.size() && i < restAt.size(); ++i) {
        if (panels[i])
            panels[i]->transform.rect.anchoredPosition = restAt[i] + Vec2{-kFoldCanvas * e, 0};
    }
    if (plot) plot->transform.setLocalPosition(plotRest + Vec3{kFoldWorld * e, 0, 0});
}

void PanelFold::keepSelectedClear() {
    if (!camera) return;
    const ClickTarget* badge = nullptr;
    engine().forEach<StageChange>([&](StageChange& s) {
        if (s.stageNum == EnemyManager::enemyNumber) badge = s.getComponent<ClickTarget>();
    });
    if (!badge) return;
    // Measured with the panels where they come back to.
    const float now = std::exchange(fold, 0.0f);
    place();
    const float covered = UnderPanels::coveredShare(*badge, panels);
    fold = now;
    place();
    if (covered <= 0) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    const float viewY = view->transform.position().y;
    const float badgeViewport = cam->worldToViewportPoint(badge->transform().position()).y;
    // The height of the view in world units, needed to turn the viewport difference below into a
    // camera move.
    const float span =
        cam->viewportToWorldPoint({0, 1, 0}).y - cam->viewportToWorldPoint({0, 0, 0}).y;
    // A badge at viewport height 0.1 in a view 10 units high sends the camera 2 units down, which
    // lifts the badge to 0.3.
    camera->easeTo(viewY + (badgeViewport - kClearViewportY) * span);
}

void PanelFold::lateUpdate() {
    if (!view) return;
    const float y = view->transform.position().y;
    // Easing does not count as scrolling; otherwise bringing a badge clear of the panels would
    // itself fold them away.
    const bool moved = std::abs(y - lastViewY) > 1e-4f && !(camera && camera->easing());
    lastViewY = y;
    if (!checkedAtStart) {
        // Back from a stage: its badge is shown clear of the panels too.
        checkedAtStart = true;
        keepSelectedClear();
    }
    // A selection brings the panels back. EnumChanged may hold for more than one frame, so
    // selecting lets keepSelectedClear() run on the first alone and is reset once the flag drops.
    if (EnemyManager::EnumChanged) {
        folding = false;
        if (!std::exchange(selecting, true)) keepSelectedClear();
    } else {
        selecting = false;
        if (moved) folding = true;
    }
    // Unscaled time keeps the slide at its pace when game time is slowed or stopped. A frame of
    // 0.018 seconds moves fold by 0.1, and the clamp ends it at exactly 0 or 1, where the test
    // below stops further work.
    const float step = Time::unscaledDeltaTime() / kFoldSeconds;
    const float next = std::clamp(fold + (folding ? step : -step), 0.0f, 1.0f);
    if (next == fold) return;
    fold = next;
    place();
}

// Has to run before the scene is left, as the next start() reads the value.
void CameraMove::OnSceneChange() { lastPosiY = transform().position().y; }

// --- StageSelectText -------------------------------------------------------------------------

void StageSelectText::declare(Declare<StageSelectText>& d) {
    d.field("additionalText", &StageSelectText::additionalText)
        .field("EText", &StageSelectText::EText)
        .field("JText", &StageSelectText::JText)
        .working("text", &StageSelectText::text);
}

std::string StageSelectText::caption(int stage, bool japanese) const {
    std::string words = japanese ? JText : EText;
    fillIn(words, "{stage}", std::to_string(stage));
    // Appended after the filling, so a "{stage}" inside additionalText would stay as it is.
    return words + additionalText;
}

void StageSelectText::show() {
    language_ = progress::languageChanges();
    if (text) text->text = caption(EnemyManager::enemyNumber, stored::japanese(engine()));
}

void StageSelectText::start() {
    text = getComponent<Text>();
    show();
}

void StageSelectText::update() {
    // The flag covers a new selection, the count a change of language; show() notes the count, so
    // one change redraws once.
    if (EnemyManager::EnumChanged || language_ != progress::languageChanges()) show();
}

// --- StageRecordText -------------------------------------------------------------------------

void StageRecordText::declare(Declare<StageRecordText>& d) {
    d.field("ENone", &StageRecordText::ENone)
        .field("JNone", &StageRecordText::JNone)
        .field("ECleared", &StageRecordText::ECleared)
        .field("JCleared", &StageRecordText::JCleared)
        .field("ELost", &StageRecordText::ELost)
        .field("JLost", &StageRecordText::JLost)
        .working("text", &StageRecordText::text);
}

// The line for one stage in one mode, as stageCode gives each mode its own record. No record
// yields the "none" words unfilled; otherwise the cleared or the lost sentence is filled in.
std::string StageRecordText::words(int stage, bool hard, bool japanese) const {
    const std::optional<progress::Record> r =
        progress::readRecord(engine().store(), progress::stageCode(stage, hard));
    if (!r) return japanese ? JNone : ENone;
    std::string out = r->cleared ? (japanese ? JCleared : ECleared) : (japanese ? JLost : ELost);
    fillIn(out, "{hits}", std::to_string(r->hits));
    // Whole numbers keep the decimal exact: 123 tenths give "12.3" and 5 give "0.5".
    fillIn(out, "{seconds}", std::to_string(r->tenths / 10) + "." + std::to_string(r->tenths % 10));
    return out;
}

void StageRecordText::show() {
    language_ = progress::languageChanges();
    if (text) {
        text->text =
            words(EnemyManager::enemyNumber, Timer::isHardMode, stored::japanese(engine()));
    }
}

void StageRecordText::start() {
    text = getComponent<Text>();
    show();
}

void StageRecordText::update() {
    // A switch of mode needs no test of its own, because SwitchButtonSC selects the current stage
    // again.
    if (EnemyManager::EnumChanged || language_ != progress::languageChanges()) show();
}

// --- stageSelectTutorials --------------------------------------------------------------------

void stageSelectTutorials::declare(Declare<stageSelectTutorials>& d) {
    d.field("dataName", &stageSelectTutorials::dataName)
        .method("Onclick", &stageSelectTutorials::Onclick);
}

void stageSelectTutorials::validate(Validator& v) const {
    using namespace progress;
    if (dataName.empty()) v.error("dataName", "names no stored key");
    // Onclick() writes 1 under dataName, so sharing a key such as kClearedStage would overwrite
    // the player's progress, and awake() would take that progress for a tutorial already seen.
    for (const StoredInt& k : {kClearedStage, kHint, kLang, kPrologue, kVolume}) {
        if (dataName == k.key) {
            v.error("dataName", quote(dataName) + " is one of the game's own keys");
        }
    }
}

void stageSelectTutorials::awake() {
    if (stored::read(engine(), dataName, 0) > 0) {
        // Hidden at once, so that it is never drawn before the deferred destruction.
        gameObject().setActive(false);
        engine().destroy(&gameObject());
    }
}

// Just records that the tutorial was seen; it is awake() that removes the object, the next time
// one is made.
void stageSelectTutorials::Onclick() { stored::write(engine(), dataName, 1); }

// --- SwitchButtonSC --------------------------------------------------------------------------

void SwitchButtonSC::declare(Declare<SwitchButtonSC>& d) {
    d.method("OnClick", &SwitchButtonSC::OnClick);
}

void SwitchButtonSC::start() {
    // Up to a stored 3 the switch stays hidden; from 4 on the player can change the mode.
    if (stored::read(engine(), progress::kPrologue) <= 3) {
        gameObject().setActive(false);
    }
}

void SwitchButtonSC::OnClick() {
    Timer::isHardMode = !Timer::isHardMode;
    // The start button's lock and the caption follow the mode as they follow a new selection:
    // otherwise a stage open in one mode could be started in the other.
    EnemyManager::ChangeEnemyNum(EnemyManager::enemyNumber);
}

// --- ModeLabel -------------------------------------------------------------------------------

void ModeLabel::declare(Declare<ModeLabel>& d) {
    d.field("EText", &ModeLabel::EText)
        .field("JText", &ModeLabel::JText)
        .field("EHardText", &ModeLabel::EHardText)
        .field("JHardText", &ModeLabel::JHardText)
        .working("text", &ModeLabel::text);
}

void ModeLabel::start() {
    text = getComponent<Text>();
    japanese = stored::japanese(engine());
}

// The mode is looked up each frame, so a switch shows without any signal from the button.
void ModeLabel::update() {
    if (!text) return;
    if (Timer::isHardMode) {
        text->text = japanese ? JHardText : EHardText;
    } else {
        text->text = japanese ? JText : EText;
    }
}

}  // namespace cf
