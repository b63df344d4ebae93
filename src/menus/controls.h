#pragma once
// The menus' smaller controls: a panel that slides in from outside the screen and back, the
// deletion of saved data (keeping the hints), and the link to an outside web page.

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

class URLOpener : public Behaviour {
public:
    std::string URL;

    static void declare(Declare<URLOpener>& d);
    void validate(Validator& v) const;
    void OnClickOpenLink();
};

}  // namespace cf
