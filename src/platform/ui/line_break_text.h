#pragma once
// Text laid out inside its rectangle at the line breaks Japanese typesetting allows (ICU,
// "ja@lb=strict"): no line starts with a closing mark or small kana, none ends with an opening
// mark. English breaks at spaces. Layout is in canvas reference units, so the breaks do not
// change with the window's size.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

namespace cf {

template <class T>
class Declare;

class LineBreakText : public Behaviour {
public:
    std::string text;
    int fontSize = 32;  // reference units
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::UpperLeft;
    float lineSpacing = 1;  // times the font's line height

    static void declare(Declare<LineBreakText>& d);
    void validate(Validator& v) const;

    // Lays the text out for a line width (reference units) with a measure at fontSize; does the
    // work only when the text, size or width changed since last time.
    const std::vector<LaidLine>& layout(float width, const MeasureFn& measure);
    // The lines of the last layout.
    const std::vector<LaidLine>& lines() const { return laid_; }

private:
    std::vector<LaidLine> laid_;
    std::vector<std::string> lineTexts_;  // dumped, for checks of the breaks
    std::vector<float> lineWidths_;
    float layoutWidth_ = 0;
    std::string laidText_;
    int laidSize_ = 0;
};

}  // namespace cf
