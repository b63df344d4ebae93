/*
 * Shows words and pictures in the language in force and lets a button change it. Translator and
 * LanguageMark each keep the count of language changes they last acted on; update() compares it
 * with progress::languageChanges() and runs start() again when it differs, so start() has to stay
 * repeatable. LanguageChanger hands the choice to stored::chooseLanguage, and the other two read
 * the language back through stored::japanese.
 */
#include "menus/language.h"

#include "menus/stored.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/ui/ui.h"

namespace cf {

void Translator::declare(Declare<Translator>& d) {
    d.field("JText", &Translator::JText)
        .field("EText", &Translator::EText)
        .field("JTexture", &Translator::JTexture)
        .field("ETexture", &Translator::ETexture)
        .field("text", &Translator::text)
        .field("image", &Translator::image)
        .field("isTexture", &Translator::isTexture)
        .method("TextChange", &Translator::TextChange)
        .method("TextureChange", &Translator::TextureChange);
}

void Translator::start() {
    shown_ = progress::languageChanges();
    if (isTexture) {
        TextureChange();
    } else {
        TextChange();
    }
}

// A change of language reaches the texts already on screen within the frame it is made in.
void Translator::update() {
    if (shown_ != progress::languageChanges()) start();
}

void Translator::TextChange() {
    GameObject& target = text ? *text : gameObject();
    if (Text* t = target.getComponent<Text>()) t->text = stored::japanese(engine()) ? JText : EText;
}

// Repeats TextChange's pick of object and words without writing them, so the two have to change
// together. A picture translator reports nothing, since its start() leaves the Text alone.
void Translator::laterTexts(const Add& add) const {
    if (isTexture) return;
    const GameObject& target = text ? *text : gameObject();
    if (const Text* t = target.getComponent<Text>()) {
        add(*t, stored::japanese(engine()) ? JText : EText);
    }
}

void Translator::TextureChange() {
    GameObject& target = image ? *image : gameObject();
    if (Image* i = target.getComponent<Image>())
        i->sprite = stored::japanese(engine()) ? JTexture : ETexture;
}

void LanguageMark::declare(Declare<LanguageMark>& d) {
    // 0 English, 1 Japanese
    d.field("language", &LanguageMark::language, {0, 1}).field("mark", &LanguageMark::mark);
}

void LanguageMark::validate(Validator& v) const {
    if (language != 0 && language != 1) v.error("language", "must be 0 (English) or 1 (Japanese)");
    if (!mark) v.error("mark", "needs the mark to show");
}

void LanguageMark::start() {
    shown_ = progress::languageChanges();
    // With Japanese in force, language 1 gives true == true and shows the mark, while 0 gives true
    // == false and hides it.
    if (mark) mark->setActive(stored::japanese(engine()) == (language == 1));
}

void LanguageMark::update() {
    if (shown_ != progress::languageChanges()) start();
}

void LanguageChanger::declare(Declare<LanguageChanger>& d) {
    d.method("OnClick", &LanguageChanger::OnClick);
}

void LanguageChanger::OnClick(int a) { stored::chooseLanguage(engine(), a); }

}  // namespace cf
