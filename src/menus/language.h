#pragma once
// Texts and pictures that exist in both languages: each picks its version from the stored "Lang"
// when it starts (1 Japanese, anything else English). The language buttons store the choice; the
// texts follow it the next time their scene loads.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/ui/ui.h"

namespace cf {

template <class T>
class Declare;

class Translator : public Behaviour, public LaterTexts {
public:
    std::string JText;
    std::string EText;
    SpriteRef JTexture;
    SpriteRef ETexture;
    GameObject* text = nullptr;   // carries the Text; none: this object
    GameObject* image = nullptr;  // carries the Image; none: this object
    bool isTexture = false;

    static void declare(Declare<Translator>& d);
    void start() override;

    void TextChange();
    void TextureChange();
    // The words TextChange will put on its Text.
    void laterTexts(const Add& add) const override;
};

class LanguageChanger : public Behaviour {
public:
    static void declare(Declare<LanguageChanger>& d);
    // 0 English, 1 Japanese.
    void OnClick(int a);
};

}  // namespace cf
