#pragma once
// A horizontal slider: a press on its rectangle puts the value where the finger is, and the value
// follows the finger while it stays down, wherever it goes. It shows the value by the width of
// its fill (a child spanning from its left edge) and the place of its handle. Each change is
// reported through bindings; a binding without its own argument receives the value.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class Slider : public Behaviour {
public:
    int minValue = 0;
    int maxValue = 100;
    int value = 0;
    bool interactable = true;
    GameObject* fill = nullptr;    // its rectangle's right anchor follows the value
    GameObject* handle = nullptr;  // its anchors follow the value
    std::vector<Binding> onValueChanged;

    static void declare(Declare<Slider>& d);
    void validate(Validator& v) const;
    void start() override;

    // Sets the value (kept in range) and shows it; bindings hear of a change only when asked.
    void setValue(int v, bool notify);
    // The finger at this share of the slider's width (0 left edge, 1 right edge).
    void dragTo(float share);
    // The slider being dragged, or null.
    static Slider* dragged();
    void beginDrag() { s_dragged = this; }
    static void endDrag() { s_dragged = nullptr; }
    void onDisable() override;

private:
    void show();
    static inline Slider* s_dragged = nullptr;
};

}  // namespace cf
