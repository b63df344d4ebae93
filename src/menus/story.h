#pragma once
// The story scene: one line at a time, typed out character by character through the
// line-breaking text; a tap completes a line still being typed, or moves on once it is complete.
// After the last line the story progress moves on and the scene fades to the next one.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class LineBreakText;
class SceneMoveEffect;

class ScenarioDisplayer : public Behaviour {
public:
    float speed = 0.06f;             // seconds per character
    std::vector<std::string> texts;  // Japanese opening; after the start, the set shown
    std::vector<std::string> texts2;
    std::vector<std::string> texts3;
    std::vector<std::string> ETexts;
    std::vector<std::string> ETexts2;
    std::vector<std::string> ETexts3;
    GameObject* text = nullptr;
    std::string stageSelect;
    std::string tutorial;
    std::string title;
    GameObject* sme = nullptr;

    static void declare(Declare<ScenarioDisplayer>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    void SetNextLine(const std::string& line);
    bool IsCompleteDisplayText() const;
    void ForceCompleteDisplay() { timeUntilDisplay = 0; }

    // Which set a visit shows: 0 opening, 1 second part, 2 ending.
    static int partFor(int prologue);
    // The progress stored and the scene loaded when a visit's last line is passed.
    struct Finish {
        int prologue;
        std::string scene;
    };
    Finish finishFor(int prologue) const;

private:
    void TextsArrayChanger(const std::vector<std::string>& newTexts);
    void finish();

    LineBreakText* HJ = nullptr;
    std::string currentText;
    float timeUntilDisplay = 0;
    float timeElapsed = 1;
    int currentLine = 0;
    int lastUpdateCharacter = -1;
    SceneMoveEffect* SME = nullptr;
    int prologueProgression = 0;
};

// Characters (code points) of a UTF-8 string, and its first n of them.
size_t characterCount(const std::string& utf8);
std::string firstCharacters(const std::string& utf8, size_t n);

}  // namespace cf
