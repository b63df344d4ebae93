/*
 * Puts the Japanese or English version of a text or picture on its component, chosen by the stored
 * language. start applies one of the two, depending on isTexture; laterTexts reports the same
 * words without setting them, so its target and choice must stay the same as in TextChange.
 * LanguageChanger only stores the choice and tells no Translator.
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
    if (isTexture) {
        TextureChange();
    } else {
        TextChange();
    }
}

void Translator::TextChange() {
    GameObject& target = text ? *text : gameObject();
    if (Text* t = target.getComponent<Text>()) t->text = stored::japanese(engine()) ? JText : EText;
}

void Translator::laterTexts(const Add& add) const {
    // A Translator set to pictures never runs TextChange from start, so it has no words to report.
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

void LanguageChanger::declare(Declare<LanguageChanger>& d) {
    d.method("OnClick", &LanguageChanger::OnClick);
}

// The number is stored as given, without a range check.
void LanguageChanger::OnClick(int a) { stored::write(engine(), progress::kLang.key, a); }

}  // namespace cf
