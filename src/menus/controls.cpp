/*
 * Four separate menu controls, driven by button presses. The sliding panel runs one routine at a
 * time and notes at the press whether it is open. The reset, the switches and the link go through
 * the saved store, for the data itself or for the player's language. The switches also watch a
 * counter of language changes, so their labels follow a new language without a press.
 */
#include "menus/controls.h"

#include "menus/music.h"
#include "menus/stored.h"
#include "platform/base/device.h"
#include "platform/base/store.h"
#include "platform/base/window_mode.h"
#include "platform/core/engine.h"
#include "platform/core/refs.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"

namespace cf {

// --- OutsideOfPopup --------------------------------------------------------------------------

void OutsideOfPopup::declare(Declare<OutsideOfPopup>& d) {
    d.field("speed", &OutsideOfPopup::speed, tuning::kFraction)
        .working("RT", &OutsideOfPopup::RT)
        .working("startPosi", &OutsideOfPopup::startPosi)
        .working("canvasPosi", &OutsideOfPopup::canvasPosi)
        .working("moving", &OutsideOfPopup::moving_)
        .working("open", &OutsideOfPopup::open_)
        .method("OnButtonClick", &OutsideOfPopup::OnButtonClick)
        .method("OnClick", &OutsideOfPopup::OnClick);
}

void OutsideOfPopup::validate(Validator& v) const {
    // At 0 the blend weight would stay 0, and Move would loop for ever without moving the panel.
    // The negated test also catches a NaN.
    if (!(speed > 0)) v.error("speed", "must be above 0, or the panel never arrives");
}

// The resting place is kept as an offset from the root's position, so it still holds if the root
// moves. It must be taken before the first slide, while the panel is at rest.
void OutsideOfPopup::start() {
    RT = &transform().rect;
    canvasPosi = &transform().root().rect;
    const Vec2 offset = RT->anchoredPosition - canvasPosi->anchoredPosition;
    startPosi = {offset.x, offset.y, 0};
}

void OutsideOfPopup::OnButtonClick() { slide(false); }
void OutsideOfPopup::OnClick() { slide(true); }

// A panel counts from the press that opens it, even while still sliding in. One that is open but
// inactive or disabled does not count.
bool OutsideOfPopup::anyOpen(Engine& engine) {
    bool open = false;
    engine.forEach<OutsideOfPopup>(
        [&](OutsideOfPopup& p) { open = open || (p.isOpen() && p.isActiveAndEnabled()); });
    return open;
}

void OutsideOfPopup::slide(bool isReturn) {
    open_ = !isReturn;
    // A press during a slide turns the panel round from where it is.
    stopRoutine(moving_);
    // The old routine must be stopped before its handle is replaced; otherwise two slides would
    // pull the panel towards different targets.
    moving_ = Move(isReturn);
    startRoutine(moving_);
}

Routine OutsideOfPopup::Move(bool isReturn) {
    // A press may come before start() has run, and the resting place is needed first.
    if (!RT) start();
    float w = 0;
    // Each pass covers the share w of the distance left. At speed 0.1 the weights are 0, 0.1 and
    // so on to 0.9, leaving 0.9 × 0.8 × … × 0.1 ≈ 0.00036 of the way: about 0.4 units of 1000. The
    // target is read again each frame, so the panel follows a root that moves.
    while (w < 1) {
        Vec2 target = canvasPosi->anchoredPosition;
        if (isReturn) target = target + Vec2{startPosi.x, startPosi.y};
        const Vec2 from = RT->anchoredPosition;
        RT->anchoredPosition = from + (target - from) * w;
        co_await nextFrame();
        w += speed;
    }
}

// --- DeleteData ------------------------------------------------------------------------------

void DeleteData::declare(Declare<DeleteData>& d) {
    d.working("hintNum", &DeleteData::hintNum)
        .field("dataName", &DeleteData::dataName)
        .method("OnClick", &DeleteData::OnClick)
        .method("DebugMode", &DeleteData::DebugMode);
}

// The hint number must be read before the wipe, because hintNum is all that carries it across.
// With no store nothing happens at all, not even the return to the title.
void DeleteData::OnClick() {
    Store* store = engine().store();
    if (!store) return;
    hintNum = stored::read(engine(), progress::kHint);
    store->deleteAll();
    // The hints were paid for with adverts: they outlive a fresh start.
    stored::write(engine(), progress::kHint.key, hintNum);
    // The music object outlives the load: it must sound as the reset settings say.
    applyVolumes(engine());
    engine().loadScene("StartMenu");
}

void DeleteData::DebugMode(int i) {
    if (!dataName.empty()) stored::write(engine(), dataName, i);
}

// --- URLOpener -------------------------------------------------------------------------------

void URLOpener::declare(Declare<URLOpener>& d) {
    d.field("URL", &URLOpener::URL)
        .field("status", &URLOpener::status)
        .field("EOpened", &URLOpener::EOpened)
        .field("JOpened", &URLOpener::JOpened)
        .field("EFailed", &URLOpener::EFailed)
        .field("JFailed", &URLOpener::JFailed)
        .method("OnClickOpenLink", &URLOpener::OnClickOpenLink);
}

void URLOpener::validate(Validator& v) const {
    if (!URL.empty() && !isOpenableUrl(URL)) {
        v.error("URL", "must be empty (no link) or an http:// or https:// address");
    }
}

// The status text is emptied even when the button hides itself, so words left in the scene never
// show before a press.
void URLOpener::awake() {
    if (URL.empty()) gameObject().setActive(false);
    if (status) {
        if (Text* t = status->getComponent<Text>()) t->text.clear();
    }
}

// openUrl refuses anything but a plain http or https address, with a log line.
void URLOpener::OnClickOpenLink() {
    // The page is opened before the status is looked up, so a missing status text costs only the
    // message. The language is read at the press.
    const bool opened = openUrl(URL);
    Text* t = status ? status->getComponent<Text>() : nullptr;
    if (!t) return;
    const bool japanese = stored::japanese(engine());
    t->text = opened ? (japanese ? JOpened : EOpened) : (japanese ? JFailed : EFailed);
}

// --- SettingSwitch ---------------------------------------------------------------------------

void SettingSwitch::declare(Declare<SettingSwitch>& d) {
    d.field("key", &SettingSwitch::key)
        .field("fullscreen", &SettingSwitch::fullscreen)
        .field("label", &SettingSwitch::label)
        .field("EOn", &SettingSwitch::EOn)
        .field("EOff", &SettingSwitch::EOff)
        .field("JOn", &SettingSwitch::JOn)
        .field("JOff", &SettingSwitch::JOff)
        .method("OnClick", &SettingSwitch::OnClick);
}

void SettingSwitch::validate(Validator& v) const {
    if (key.empty() && !fullscreen) v.error("key", "names no stored key");
    if (!label) v.error("label", "needs the text that says on or off");
}

// The fullscreen switch shows the window as it is (F11 changes it too, and the window keeps it
// with its place); with no window it is off.
bool SettingSwitch::on() const {
    // The fullscreen flag wins over a key if both are set.
    if (fullscreen) {
        const WindowMode* window = windowMode();
        return window && window->fullscreen();
    }
    return stored::read(engine(), key, 0) == 1;
}

void SettingSwitch::start() { show(); }

// Comparing the counter each frame is cheap; the label is rewritten only after a language change.
void SettingSwitch::update() {
    if (language_ != progress::languageChanges()) show();
}

// The new state is the opposite of what on() reports, so a stored 7, which reads as off, becomes
// 1. The label then reads the state back: with no window the fullscreen switch still says off.
void SettingSwitch::OnClick() {
    const bool next = !on();
    if (fullscreen) {
        if (WindowMode* window = windowMode()) window->setFullscreen(next);
    } else {
        stored::write(engine(), key, next ? 1 : 0);
    }
    show();
}

void SettingSwitch::show() {
    // Noted before the label is checked, so a switch without a label does not try again every
    // frame.
    language_ = progress::languageChanges();
    Text* t = label ? label->getComponent<Text>() : nullptr;
    if (!t) return;
    const bool japanese = stored::japanese(engine());
    t->text = on() ? (japanese ? JOn : EOn) : (japanese ? JOff : EOff);
}

}  // namespace cf
