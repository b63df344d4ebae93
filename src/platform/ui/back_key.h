#pragma once
// Escape (a controller's B) on a menu: presses the button beside it, as a tap would, while it can
// be pressed and nothing covers the screen. The way back to the title, a dialog's cancel.

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class BackKey : public Behaviour {
public:
    static void declare(Declare<BackKey>& d);
    void validate(Validator& v) const;
    void update();
};

}  // namespace cf
