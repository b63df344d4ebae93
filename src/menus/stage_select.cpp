#include "menus/stage_select.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menus/stored.h"
#include "platform/components/sprite_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/timer.h"

namespace cf {

namespace {

// One page of the path in world units, and the items on it.
constexpr float kPage = 10.8f;
constexpr int kItems = 12;

}  // namespace

// --- StageChange -----------------------------------------------------------------------------

void StageChange::declare(Declare<StageChange>& d) {
    d.field("stageNum", &StageChange::stageNum)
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
        v.error("stageNum", std::to_string(stageNum) + " is not a stage (0 to 24)");
    }
    if (Locked.empty()) v.error("Locked", "needs a picture");
    if (notCleared.empty()) v.error("notCleared", "needs a picture");
    if (cleared.empty()) v.error("cleared", "needs a picture");
    if (!getComponent<SpriteRenderer>()) v.error("SR", "needs a SpriteRenderer on the same object");
}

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

int StageChange::ReturnInt(Vec3 v) { return v.y < 0.5f ? 1 : -1; }

void StageChange::fixedUpdate() {
    if (oldBool != Timer::isHardMode) {
        SpriteChange();
        oldBool = !oldBool;
    }
    if (!cam) return;
    const Vec3 p = transform().position();
    CPosi = cam->worldToViewportPoint(p);
    const int d = ReturnInt(CPosi);
    CCPosi = cam->worldToViewportPoint(p + Vec3{0, 3.6f * static_cast<float>(d), 0});
    if ((CPosi.y < -0.05f || CPosi.y > 1.05f) &&
        std::abs(CPosi.y - static_cast<float>(d + 1) / 2) >
            std::abs(static_cast<float>(d - 1) / 2 + CCPosi.y)) {
        ChangePosi(d, p);
    }
}

void StageChange::ChangePosi(int i, Vec3 posi) {
    const int n = stageNum + kItems * i;
    if (n < 0 || n >= progress::kStages) return;
    stageNum = n;
    transform().setPosition({-posi.x, posi.y + kPage * static_cast<float>(i), 0});
    SpriteChange();
}

void StageChange::Select() {
    if (stageNum >= 0) EnemyManager::ChangeEnemyNum(stageNum);
}

// --- StageNumber -----------------------------------------------------------------------------

void StageNumber::declare(Declare<StageNumber>& d) {
    d.field("digitPrefix", &StageNumber::digitPrefix)
        .field("spacing", &StageNumber::spacing)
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
    item = parent ? parent->getComponent<StageChange>() : nullptr;
}

void StageNumber::update() {
    if (item && item->stageNum != shown) show(item->stageNum);
}

void StageNumber::show(int number) {
    shown = number;
    GameObject* tens = gameObject().child(0);
    GameObject* ones = gameObject().child(1);
    if (!tens || !ones) return;
    auto* tensSR = tens->getComponent<SpriteRenderer>();
    auto* onesSR = ones->getComponent<SpriteRenderer>();
    if (!tensSR || !onesSR) return;
    const bool two = number >= 10;
    tens->setActive(two);
    if (two) tensSR->sprite = {digitPrefix + std::to_string(number / 10 % 10)};
    onesSR->sprite = {digitPrefix + std::to_string(number % 10)};
    tens->transform.setLocalPosition({-spacing / 2, 0, 0});
    ones->transform.setLocalPosition({two ? spacing / 2 : 0, 0, 0});
}

// --- StageMarker ----------------------------------------------------------------------------

void StageMarker::declare(Declare<StageMarker>& d) { d.working("SR", &StageMarker::SR); }

void StageMarker::start() { SR = getComponent<SpriteRenderer>(); }

void StageMarker::lateUpdate() {
    const GameObject* shown = nullptr;
    engine().forEach<StageChange>([&](StageChange& item) {
        if (item.isActiveAndEnabled() && item.stageNum == EnemyManager::enemyNumber) {
            shown = &item.gameObject();
        }
    });
    if (shown) transform().setPosition(shown->transform.position());
    if (SR) SR->color.a = shown ? 1 : 0;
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
    transform().setPosition({0, lastPosiY, -10});
    cam = getComponent<Camera>();
    if (!cam) return;
    upRightPosi = cam->viewportToWorldPoint({0, 0, 10});
    downRightPosi = cam->viewportToWorldPoint({0, 1, 10});
    yRange = std::abs(downRightPosi.y - upRightPosi.y);
}

void CameraMove::update() { CameraControl(); }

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
        const float y = std::clamp(cameraPos.y + (mousePos.y - viewport.y) * yRange, -2.0f, 13.3f);
        transform().setPosition({0, y, -10});
    }
    if (p.released) {
        cameraPos = {0, 0, 0};
        mousePos = {0, 0, 0};
        dragging = false;
    }
}

void CameraMove::OnSceneChange() { lastPosiY = transform().position().y; }

// --- StageSelectText -------------------------------------------------------------------------

void StageSelectText::declare(Declare<StageSelectText>& d) {
    d.field("additionalText", &StageSelectText::additionalText)
        .working("text", &StageSelectText::text);
}

std::string StageSelectText::caption(int stage, const std::string& additionalText) {
    return "Stage" + std::to_string(stage) + additionalText;
}

void StageSelectText::start() {
    text = getComponent<Text>();
    if (text) text->text = caption(EnemyManager::enemyNumber, additionalText);
}

void StageSelectText::update() {
    if (EnemyManager::EnumChanged && text) {
        text->text = caption(EnemyManager::enemyNumber, additionalText);
    }
}

// --- stageSelectTutorials --------------------------------------------------------------------

void stageSelectTutorials::declare(Declare<stageSelectTutorials>& d) {
    d.field("dataName", &stageSelectTutorials::dataName)
        .method("Onclick", &stageSelectTutorials::Onclick);
}

void stageSelectTutorials::validate(Validator& v) const {
    using namespace progress;
    if (dataName.empty()) v.error("dataName", "names no stored key");
    for (const StoredInt& k : {kClearedStage, kHint, kLang, kPrologue, kVolume}) {
        if (dataName == k.key) {
            v.error("dataName", "\"" + dataName + "\" is one of the game's own keys");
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

void stageSelectTutorials::Onclick() { stored::write(engine(), dataName, 1); }

// --- SwitchButtonSC --------------------------------------------------------------------------

void SwitchButtonSC::declare(Declare<SwitchButtonSC>& d) {
    d.method("OnClick", &SwitchButtonSC::OnClick);
}

void SwitchButtonSC::start() {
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

void ModeLabel::update() {
    if (!text) return;
    if (Timer::isHardMode) {
        text->text = japanese ? JHardText : EHardText;
    } else {
        text->text = japanese ? JText : EText;
    }
}

}  // namespace cf
