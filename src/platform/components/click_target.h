#pragma once
// A tap area on a world object: a tap inside it (a press that did not become a drag) is
// delivered as a button press, running its bindings.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

class ClickTarget : public Behaviour {
public:
    Vec2 size{1, 1};    // world units, scaled with the object
    Vec2 offset{0, 0};  // of the area's centre from the object
    bool interactable = true;
    std::vector<Binding> onClick;

    static void declare(Declare<ClickTarget>& d);
    void validate(Validator& v) const;
    bool contains(Vec3 world) const;
    void press();
};

}  // namespace cf
