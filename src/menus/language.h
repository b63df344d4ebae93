#pragma once
// Texts and pictures that exist in both languages: each picks its version from the language
// (the stored "Lang", else the system's) when it starts, and again whenever the language
// changes. The language buttons store the choice and mark the one in force.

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
    void update();

    void TextChange();
    void TextureChange();
    // The words TextChange will put on its Text.
    void laterTexts(const Add& add) const override;

private:
    unsigned shown_ = 0;  // the language changes counted when it last chose
};

// The mark of a language button: shown while its language is the one in force.
class LanguageMark : public Behaviour {
public:
    int language = 0;  // 0 English, 1 Japanese
    GameObject* mark = nullptr;

    static void declare(Declare<LanguageMark>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

private:
    unsigned shown_ = 0;
};

class LanguageChanger : public Behaviour {
public:
    static void declare(Declare<LanguageChanger>& d);
    // 0 English, 1 Japanese.
    void OnClick(int a);
};

}  // namespace cf
