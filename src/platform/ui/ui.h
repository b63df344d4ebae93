#pragma once
// Interface elements on a canvas whose reference resolution (720 × 1280) is scaled to the window.
// Each element's place is its object's rectangle, relative to the parent's rectangle.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

template <>
struct FieldTraits<TextAlign> : PlainTraits<TextAlign> {
    static void load(const Json& j, TextAlign& v, LoadContext&);
    static Json save(const TextAlign& v);
};

class Canvas : public Behaviour {
public:
    Vec2 referenceResolution{720, 1280};
    int sortingOrder = 0;
    static void declare(Declare<Canvas>& d);
    void validate(Validator& v) const;
};

class Image : public Behaviour {
public:
    SpriteRef sprite;  // none: a plain rectangle of the colour
    Color color{1, 1, 1, 1};
    static void declare(Declare<Image>& d);
};

class Text : public Behaviour {
public:
    std::string text;
    int fontSize = 32;
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::MiddleCenter;
    bool wrap = true;
    static void declare(Declare<Text>& d);
};

// A component that will put other words on a Text when its view opens (a translation) names
// them, so that the renderer can prepare them with the scene.
class LaterTexts {
public:
    using Add = std::function<void(const Text& on, const std::string& words)>;
    virtual ~LaterTexts() = default;
    virtual void laterTexts(const Add& add) const = 0;
};

// A tap on the button's rectangle invokes its bindings, while it is interactable.
// The Image on the same object is its look: tinted while pressed, greyed while not interactable.
class Button : public Behaviour {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    Color pressedColor{0.72f, 0.78f, 0.9f, 1};
    Color disabledColor{0.45f, 0.45f, 0.5f, 0.6f};
    static void declare(Declare<Button>& d);
    void press();  // what a tap does
    void setInteractable(bool on) { interactable = on; }
    // The tint for the look now: white, pressed or disabled.
    Color tint(bool pressedNow) const;
};

}  // namespace cf
