#pragma once
// A one-line text entry. A tap focuses it; the keyboard (SDL text input) then types into it, with
// a blinking caret; Enter or a tap elsewhere ends the edit. Edits are reported through bindings;
// a binding without its own argument receives the typed number when the field takes digits only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/ui/ui.h"

namespace cf {

template <class T>
class Declare;

class InputField : public Behaviour {
public:
    std::string text;
    std::string placeholder;
    int fontSize = 32;
    Color color{1, 1, 1, 1};
    Color placeholderColor{1, 1, 1, 0.45f};
    TextAlign alignment = TextAlign::MiddleLeft;
    bool digitsOnly = false;
    int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    std::vector<Binding> onEndEdit;

    static void declare(Declare<InputField>& d);
    void onDisable() override;
    void onDestroy() override;

    // The field that has the keyboard, or null.
    static InputField* focused();
    void focus();
    void endEdit();
    bool isFocused() const { return focused() == this; }

    // Typing: text as SDL delivers it (UTF-8); what the field does not accept is dropped.
    void insertText(std::string_view utf8);
    void backspace();
    // The number typed, for digits-only fields (0 when empty or out of range).
    int value() const;

private:
    void notify(const std::vector<Binding>& bindings) const;
};

}  // namespace cf
