/*
 * Plays one part of the story, chosen by the stored progress, and moves that progress on at the
 * end. start() picks the lines by progress and language into texts; update() types the current
 * line and takes the presses, going through SetNextLine() until the lines run out. finish() then
 * stores the next progress value and hands the next scene to SceneMoveEffect. Lengths are counted
 * in UTF-8 characters, not bytes, so Japanese and English type at the same pace per character.
 */
#include "menus/story.h"

#include <algorithm>
#include <string>

#include "menus/stored.h"
#include "menus/transitions.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/refs.h"
#include "platform/core/time.h"
#include "platform/core/type_registry.h"
#include "platform/ui/line_break_text.h"

namespace cf {

namespace {

// In UTF-8 each byte of a character after its first has the form 10xxxxxx, so counting the other
// bytes counts characters: a kana of three bytes counts once.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

size_t characterCount(const std::string& utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !isContinuationByte(c); }));
}

std::string firstCharacters(const std::string& utf8, size_t n) {
    size_t seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (isContinuationByte(utf8[i])) continue;
        // Cuts just before the first byte of character n + 1, so no character is split. For "éa"
        // and n = 1 the cut falls at byte 2, after both bytes of "é"; n = 0 gives an empty string.
        if (seen == n) return utf8.substr(0, i);
        ++seen;
    }
    return utf8;
}

void ScenarioDisplayer::declare(Declare<ScenarioDisplayer>& d) {
    d.field("speed", &ScenarioDisplayer::speed, tuning::kSeconds)
        .field("texts", &ScenarioDisplayer::texts)
        .field("texts2", &ScenarioDisplayer::texts2)
        .field("texts3", &ScenarioDisplayer::texts3)
        .field("ETexts", &ScenarioDisplayer::ETexts)
        .field("ETexts2", &ScenarioDisplayer::ETexts2)
        .field("ETexts3", &ScenarioDisplayer::ETexts3)
        .field("text", &ScenarioDisplayer::text)
        .field("stageSelect", &ScenarioDisplayer::stageSelect)
        .field("tutorial", &ScenarioDisplayer::tutorial)
        .field("title", &ScenarioDisplayer::title)
        .field("sme", &ScenarioDisplayer::sme)
        .working("HJ", &ScenarioDisplayer::HJ)
        .working("currentText", &ScenarioDisplayer::currentText)
        .working("timeUntilDisplay", &ScenarioDisplayer::timeUntilDisplay)
        .working("timeElapsed", &ScenarioDisplayer::timeElapsed)
        .working("currentLine", &ScenarioDisplayer::currentLine)
        .working("lastUpdateCharacter", &ScenarioDisplayer::lastUpdateCharacter)
        .working("SME", &ScenarioDisplayer::SME)
        .working("prologueProgression", &ScenarioDisplayer::prologueProgression);
}

void ScenarioDisplayer::validate(Validator& v) const {
    const std::pair<const char*, const std::vector<std::string>*> sets[] = {
        {"texts", &texts},   {"texts2", &texts2},   {"texts3", &texts3},
        {"ETexts", &ETexts}, {"ETexts2", &ETexts2}, {"ETexts3", &ETexts3}};
    for (const auto& [name, set] : sets) {
        if (set->empty()) v.error(name, "needs at least one line");
    }
    // A speed of 0 is allowed: each line then appears whole.
    if (speed < 0) v.error("speed", "must not be below 0");
    if (!text) v.error("text", "needs the object that carries the LineBreakText");
    if (!sme) v.error("sme", "needs the object that carries the scene's SceneMoveEffect");
    if (stageSelect.empty()) v.error("stageSelect", "names no scene");
    if (tutorial.empty()) v.error("tutorial", "names no scene");
    if (title.empty()) v.error("title", "names no scene");
}

int ScenarioDisplayer::partFor(int prologue) {
    if (prologue == 3) return 2;
    if (prologue == 2) return 1;
    return 0;
}

// Progress 0 or 1 leads to the tutorial and stores 1, so a player who stops there sees the opening
// again. The tutorial's button stores 2, which brings the second part; that stores 3, and the
// ending stores 4.
ScenarioDisplayer::Finish ScenarioDisplayer::finishFor(int prologue) const {
    if (prologue == 3) return {4, title};
    if (prologue >= 2) return {3, stageSelect};
    return {1, tutorial};
}

void ScenarioDisplayer::start() {
    HJ = text ? text->getComponent<LineBreakText>() : nullptr;
    prologueProgression = stored::read(engine(), progress::kPrologue);
    SME = sme ? sme->getComponent<SceneMoveEffect>() : nullptr;
    const bool japanese = stored::japanese(engine());
    switch (partFor(prologueProgression)) {
        case 2:
            TextsArrayChanger(japanese ? texts3 : ETexts3);
            break;
        case 1:
            TextsArrayChanger(japanese ? texts2 : ETexts2);
            break;
        default:
            // The Japanese opening is already in texts, so only English has to replace it.
            if (!japanese) TextsArrayChanger(ETexts);
            break;
    }
    if (!texts.empty()) currentText = texts[static_cast<size_t>(currentLine)];
}

void ScenarioDisplayer::TextsArrayChanger(const std::vector<std::string>& newTexts) {
    std::vector<std::string> copy(newTexts.size());
    for (size_t i = 0; i < newTexts.size(); ++i) copy[i] = newTexts[i];
    texts = std::move(copy);
}

void ScenarioDisplayer::update() {
    const float t = static_cast<float>(Time::time());
    const size_t length = characterCount(currentText);
    size_t n = length;
    // Zero shows the whole line and keeps the division from a zero divisor. It holds for the first
    // line, which start() sets without SetNextLine(), and after a press has cut the typing short.
    // At speed 0.5 a line of 8 characters takes 4 s, so 1 s in, 2 of them show.
    if (timeUntilDisplay > 0) {
        const float typed = std::clamp((t - timeElapsed) / timeUntilDisplay, 0.0f, 1.0f);
        n = static_cast<size_t>(typed * static_cast<float>(length));
    }
    if (static_cast<int>(n) != lastUpdateCharacter) {
        if (HJ) HJ->text = firstCharacters(currentText, n);
        lastUpdateCharacter = static_cast<int>(n);
    }
    if (!Input::getMouseButtonDown() && !Input::controls().has(ControlAction::Confirm)) return;
    // This press only ends the typing; the full line is written in the next update, since n was
    // worked out above.
    if (t <= timeElapsed + timeUntilDisplay) {
        timeUntilDisplay = 0;
        return;
    }
    const int lines = static_cast<int>(texts.size());
    // currentLine stops at the line count, so further presses during the fade call finish() again
    // without running past the end. That repeats the same write, and LoadScene() ignores the
    // second request.
    if (currentLine != lines) ++currentLine;
    if (currentLine == lines) {
        finish();
        return;
    }
    SetNextLine(texts[static_cast<size_t>(currentLine)]);
}

void ScenarioDisplayer::SetNextLine(const std::string& line) {
    currentText = line;
    timeUntilDisplay = speed * static_cast<float>(characterCount(line));
    // Holds the moment the line began, not a duration.
    timeElapsed = static_cast<float>(Time::time());
    // No count equals -1, so the next update writes even a count of 0 and clears the previous
    // line.
    lastUpdateCharacter = -1;
}

bool ScenarioDisplayer::IsCompleteDisplayText() const {
    return static_cast<float>(Time::time()) > timeElapsed + timeUntilDisplay;
}

void ScenarioDisplayer::finish() {
    const Finish f = finishFor(prologueProgression);
    stored::write(engine(), progress::kPrologue.key, f.prologue);
    if (SME) {
        SME->LoadScene(f.scene);
    } else {
        Log::error(gameObject().path() + ": sme carries no SceneMoveEffect");
    }
}

}  // namespace cf
