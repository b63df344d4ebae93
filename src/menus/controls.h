#pragma once
// The menus' smaller controls: a panel that slides in from outside the screen and back, the
// deletion of saved data (keeping the hints), the on/off settings, and the link to an outside
// web page, shown only when one is configured.

#include <string>

#include "platform/base/math.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
struct RectTransform;

// Rests outside the screen; each frame of a slide covers a growing share of what is left, so it
// speeds up and stops just short of its target.
class OutsideOfPopup : public Behaviour {
public:
    float speed = 0.1f;  // blend weight added per frame; above 0

    static void declare(Declare<OutsideOfPopup>& d);
    void validate(Validator& v) const;
    void start() override;

    void OnButtonClick();  // slide onto the screen
    void OnClick();        // slide back to the resting place
    // Sent onto the screen and not yet sent back: a touch beside it is not for the title.
    bool isOpen() const { return open_; }
    static bool anyOpen(Engine& engine);

private:
    Routine Move(bool isReturn);
    void slide(bool isReturn);

    RectTransform* RT = nullptr;
    Vec3 startPosi{0, 0, 0};
    RectTransform* canvasPosi = nullptr;
    Routine moving_;
    bool open_ = false;
};

// Deletes every stored key but "Hint", then opens the title at once. The scenes reach it only
// through a confirmation, so one stray tap cannot wipe a player's progress.
class DeleteData : public Behaviour {
public:
    std::string dataName;  // the key DebugMode writes

    static void declare(Declare<DeleteData>& d);
    void OnClick();
    void DebugMode(int i);

private:
    int hintNum = 0;
};

// An on/off setting stored under `key` (1 on, 0 off, anything else off), its label saying which
// in the player's language. The fullscreen one has no key: it switches the window, which keeps
// the choice with its place.
class SettingSwitch : public Behaviour {
public:
    std::string key;
    bool fullscreen = false;      // the window's fullscreen switch (no key)
    GameObject* label = nullptr;  // carries the Text
    std::string EOn, EOff, JOn, JOff;

    static void declare(Declare<SettingSwitch>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    void OnClick();
    bool on() const;

private:
    void show();
    unsigned language_ = 0;
};

// Opens the configured page; with no page configured (the default) the button is not shown.
// Whether the browser opened or not is said on `status`, in the player's language.
class URLOpener : public Behaviour {
public:
    std::string URL;
    GameObject* status = nullptr;  // carries the Text that says what happened
    std::string EOpened = "Opened in your web browser";
    std::string JOpened = "ブラウザで開きました";
    std::string EFailed = "Could not open a web browser";
    std::string JFailed = "ブラウザを開けませんでした";

    static void declare(Declare<URLOpener>& d);
    void validate(Validator& v) const;
    void awake() override;
    void OnClickOpenLink();
};

}  // namespace cf
