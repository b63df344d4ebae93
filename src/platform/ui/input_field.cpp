/*
 * Edits a line of UTF-8 text and tracks the one field that has the keyboard. Taking the focus
 * first ends the edit of the field that had it, while typing and deleting act on the field they
 * are called on without looking at the focus. Changes and finished edits are both reported through
 * notify.
 */
#include "platform/ui/input_field.h"

#include <algorithm>
#include <charconv>

#include "platform/core/type_registry.h"

namespace cf {

namespace {
InputField* g_focused = nullptr;

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): a Latin letter and a kana are
// 4 bytes but count as 2.
size_t countChars(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

void InputField::declare(Declare<InputField>& d) {
    d.field("text", &InputField::text)
        .field("placeholder", &InputField::placeholder)
        .field("fontSize", &InputField::fontSize, tuning::kFontPixels)
        .field("color", &InputField::color)
        .field("placeholderColor", &InputField::placeholderColor)
        .field("alignment", &InputField::alignment)
        .field("digitsOnly", &InputField::digitsOnly)
        // 0 for none; more than a line of the screen holds
        .field("characterLimit", &InputField::characterLimit, {0, 256})
        .field("interactable", &InputField::interactable)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit)
        .method("focus", &InputField::focus);
}

InputField* InputField::focused() { return g_focused; }

void InputField::focus() {
    if (!interactable || !isActiveAndEnabled() || g_focused == this) return;
    if (g_focused) g_focused->endEdit();
    g_focused = this;
}

void InputField::endEdit() {
    if (g_focused != this) return;
    // Cleared before the bindings run, so they see no focused field and a repeated endEdit does
    // nothing.
    g_focused = nullptr;
    notify(onEndEdit);
}

void InputField::onDisable() {
    // Drops the focus without running the onEndEdit bindings.
    if (g_focused == this) g_focused = nullptr;
}

void InputField::onDestroy() {
    if (g_focused == this) g_focused = nullptr;
}

void InputField::insertText(std::string_view utf8) {
    std::string accepted;
    size_t count = countChars(text);
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xE3 >> 4 is 0xE, so 3 bytes. The next line caps it at
        // the bytes that remain.
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        len = std::min(len, utf8.size() - i);
        std::string_view ch = utf8.substr(i, len);
        i += len;
        if (lead < 0x20 || lead == 0x7F) continue;  // control characters never go in
        if (digitsOnly && !(len == 1 && lead >= '0' && lead <= '9')) continue;
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        accepted.append(ch);
        ++count;
    }
    if (accepted.empty()) return;
    text += accepted;
    notify(onValueChanged);
}

void InputField::backspace() {
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
    notify(onValueChanged);
}

int InputField::value() const {
    int v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must parse: "12a" gives 0, and so does a number too large for int.
    return ec == std::errc() && ptr == text.data() + text.size() ? v : 0;
}

void InputField::notify(const std::vector<Binding>& bindings) const {
    for (const Binding& b : bindings) {
        if (digitsOnly && !b.arg) {
            // Fills in a copy, so the stored binding stays without an argument and gets the
            // current number next time.
            Binding withValue = b;
            withValue.arg = value();
            withValue.invoke();
        } else {
            b.invoke();
        }
    }
}

}  // namespace cf
