#include "patterns/coefficients.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/ui/input_field.h"
#include "platform/ui/line_break_text.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"
#include "stage/progress.h"

namespace cf {

// --- ChangeableCoefficient -------------------------------------------------------------------

void ChangeableCoefficient::declare(Declare<ChangeableCoefficient>& d) {
    d.global("KeisuA", &ChangeableCoefficient::KeisuA)
        .global("KeisuB", &ChangeableCoefficient::KeisuB)
        .method("ChangeKeisuA", &ChangeableCoefficient::ChangeKeisuA)
        .method("ChangeKeisuB", &ChangeableCoefficient::ChangeKeisuB)
        .method("ShowKeisu", &ChangeableCoefficient::ShowKeisu);
}

void ChangeableCoefficient::start() {
    const auto& children = gameObject().children();
    IF1 = children.size() > 0 ? children[0]->getComponent<InputField>() : nullptr;
    IF2 = children.size() > 1 ? children[1]->getComponent<InputField>() : nullptr;
    // The fields show the values in force, which outlive the scene: a player coming back sees
    // the A and B the patterns will use, not the scene's first texts.
    ShowKeisu();
}

// The whole text must be a number, and only then is it clamped: "+7" gives 7, "25" gives 10, "-3"
// gives 1, while "3x" keeps `current`.
int ChangeableCoefficient::ReadKeisu(std::string_view text, int current) {
    int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus but no plus, so the plus is skipped by hand.
    if (begin != end && *begin == '+') ++begin;  // a sign the player may type
    const auto [at, error] = std::from_chars(begin, end, value);
    // A lone "+" leaves nothing to parse. A number too big for 32 bits is an error here, so it
    // keeps `current` instead of clamping to 10.
    if (begin == end || error != std::errc() || at != end) return current;
    return std::clamp(value, 1, 10);
}

// The field shows the value in force as soon as what was typed is not it (99 shows 10, 0 shows
// 1); an empty field is left empty while the player types, and shows the value when the edit ends.
static void change(InputField* field, int& keisu) {
    if (!field) return;
    keisu = ChangeableCoefficient::ReadKeisu(field->text, keisu);
    const std::string inForce = std::to_string(keisu);
    if (!field->text.empty() && field->text != inForce) field->text = inForce;
}

void ChangeableCoefficient::ChangeKeisuA() { change(IF1, KeisuA); }
void ChangeableCoefficient::ChangeKeisuB() { change(IF2, KeisuB); }

void ChangeableCoefficient::ShowKeisu() {
    if (IF1) IF1->text = std::to_string(KeisuA);
    if (IF2) IF2->text = std::to_string(KeisuB);
}

// --- FormulaController -----------------------------------------------------------------------

void FormulaController::declare(Declare<FormulaController>& d) {
    d.field("formulas", &FormulaController::formulas)
        .field("EFormulas", &FormulaController::EFormulas)
        .field("activatedObj", &FormulaController::activatedObj)
        .field("ActivatorNum", &FormulaController::ActivatorNum)
        .field("JapaneseOnly", &FormulaController::JapaneseOnly)
        .working("existLineBreaker", &FormulaController::existLineBreaker)
        .working("oldNum", &FormulaController::oldNum)
        .working("newNum", &FormulaController::newNum);
}

void FormulaController::validate(Validator& v) const {
    // Every stage that can be selected is looked up in both arrays.
    auto needsAll = [&](const char* name, const std::vector<std::string>& texts) {
        // Longer arrays pass; both languages are checked even when JapaneseOnly is set.
        if (texts.size() < static_cast<size_t>(progress::kStages)) {
            v.error(name, "needs a text for each of the " + std::to_string(progress::kStages) +
                              " stages (has " + std::to_string(texts.size()) + ")");
        }
    };
    needsAll("formulas", formulas);
    needsAll("EFormulas", EFormulas);
    for (int n : ActivatorNum) {
        if (n < 0 || n >= progress::kStages) {
            v.error("ActivatorNum", "lists " + std::to_string(n) + ", not a stage index");
        }
    }
}

// The first match wins, and -1 means absent: in {4, 9}, 9 gives 1 and 5 gives -1.
int FormulaController::IndexOf(const std::vector<int>& array, int num) {
    const auto it = std::find(array.begin(), array.end(), num);
    return it == array.end() ? -1 : static_cast<int>(it - array.begin());
}

void FormulaController::start() {
    newNum = EnemyManager::enemyNumber;
    lineBreaker = gameObject().getComponent<LineBreakText>();
    // A LineBreakText takes precedence; a plain Text is looked up only without one. The choice is
    // made once, and ChangeText relies on it.
    if (!lineBreaker) {
        existLineBreaker = false;
        textBox = gameObject().getComponent<Text>();
    }
    oldNum = EnemyManager::enemyNumber;
    Refresh(oldNum);
}

void FormulaController::update() {
    newNum = EnemyManager::enemyNumber;
    if (EnemyManager::EnumChanged) Refresh(newNum);
}

void FormulaController::Refresh(int num) {
    // The language is read each time: a change shows at the next selection.
    const bool japanese = progress::japanese(engine().store()) || JapaneseOnly;
    const std::vector<std::string>& texts = japanese ? formulas : EFormulas;
    // The validator holds a text for each stage; a stage index beyond them is never looked up.
    if (num >= 0 && static_cast<size_t>(num) < texts.size()) ChangeText(texts[num]);
    if (activatedObj) activatedObj->setActive(IndexOf(ActivatorNum, num) >= 0);
}

// With neither component on the object, the text is dropped silently.
void FormulaController::ChangeText(const std::string& text) {
    if (existLineBreaker) {
        if (lineBreaker) lineBreaker->text = text;
    } else if (textBox) {
        textBox->text = text;
    }
}

}  // namespace cf
