/*
 * Keeps a text's laid-out lines from one call to the next: layout runs breakLines again only when
 * needed and copies the result into plain lists, which declare exposes as working values.
 */
#include "platform/ui/line_break_text.h"

#include "platform/core/type_registry.h"

namespace cf {

void LineBreakText::declare(Declare<LineBreakText>& d) {
    d.field("text", &LineBreakText::text)
        .field("fontSize", &LineBreakText::fontSize, tuning::kFontPixels)
        .field("color", &LineBreakText::color)
        .field("alignment", &LineBreakText::alignment)
        // Lines apart in letter heights
        .field("lineSpacing", &LineBreakText::lineSpacing, {0.5, 4})
        .working("lines", &LineBreakText::lineTexts_)
        .working("lineWidths", &LineBreakText::lineWidths_)
        .working("layoutWidth", &LineBreakText::layoutWidth_);
}

void LineBreakText::validate(Validator& v) const {
    // Negated so that a NaN spacing is refused too.
    if (!(lineSpacing > 0)) v.error("lineSpacing", "must be above 0");
}

const std::vector<LaidLine>& LineBreakText::layout(float width, const MeasureFn& measure) {
    // An empty text yields no lines, so laid_ stays empty and it is laid out again on every call.
    if (width == layoutWidth_ && fontSize == laidSize_ && text == laidText_ && !laid_.empty()) {
        return laid_;
    }
    laid_ = breakLines(text, width, measure);
    layoutWidth_ = width;
    laidSize_ = fontSize;
    laidText_ = text;
    lineTexts_.clear();
    lineWidths_.clear();
    for (const LaidLine& l : laid_) {
        lineTexts_.push_back(l.text);
        lineWidths_.push_back(l.width);
    }
    return laid_;
}

}  // namespace cf
