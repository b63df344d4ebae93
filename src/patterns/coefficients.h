#pragma once
// The player's two coefficients and the formula display of the stage select.
//
// ChangeableCoefficient owns KeisuA and KeisuB, process-wide for the whole run and never stored;
// the patterns that read them take their copy when they start. The two input fields on its first
// two children set them.
//
// FormulaController shows the selected stage's formula text in the player's language, refreshes
// it while the selection signal is up, and shows its companion object only for the stages in its
// list; a stage's position in that list numbers its hint.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "stage/hint_numbers.h"

namespace cf {

template <class T>
class Declare;
class InputField;
class LineBreakText;
class Text;

class ChangeableCoefficient : public Behaviour {
public:
    // Both kept in 1 to 10, so B can divide.
    static inline int KeisuA = 2;
    static inline int KeisuB = 5;

    static void declare(Declare<ChangeableCoefficient>& d);
    void start() override;

    void ChangeKeisuA();
    void ChangeKeisuB();
    // Both fields show the values in force (bound to the end of an edit).
    void ShowKeisu();

    // The coefficient typed as `text`, kept in 1 to 10; `current` when the text is not a signed
    // 32-bit decimal integer (empty, letters, too long).
    static int ReadKeisu(std::string_view text, int current);

private:
    InputField* IF1 = nullptr;
    InputField* IF2 = nullptr;
};

class FormulaController : public Behaviour, public HintNumbers {
public:
    std::vector<std::string> formulas;   // Japanese, one per stage
    std::vector<std::string> EFormulas;  // English, one per stage
    GameObject* activatedObj = nullptr;
    std::vector<int> ActivatorNum;
    bool JapaneseOnly = false;

    static void declare(Declare<FormulaController>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    int ReturnShisu(int num) const override { return IndexOf(ActivatorNum, num); }
    static int IndexOf(const std::vector<int>& array, int num);
    void ChangeText(const std::string& text);

private:
    void Refresh(int num);

    bool existLineBreaker = true;
    LineBreakText* lineBreaker = nullptr;
    Text* textBox = nullptr;
    int oldNum = 0;
    int newNum = 0;
};

}  // namespace cf
