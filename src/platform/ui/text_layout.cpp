#include "platform/ui/text_layout.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace cf {
namespace {

// The text as ICU wants it (UTF-16) with the UTF-8 byte offset of every UTF-16 unit, so ICU's
// boundaries map back exactly. Decoded by hand: invalid bytes become one U+FFFD each, which keeps
// the mapping one-to-one where ICU's own converter would merge them.
struct Utf16Text {
    std::u16string units;
    std::vector<uint32_t> byteAt;  // units.size() + 1 entries
};

Utf16Text toUtf16(std::string_view s) {
    Utf16Text t;
    t.units.reserve(s.size());
    t.byteAt.reserve(s.size() + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        // Lead byte: number of continuation bytes, payload bits, smallest code point allowed.
        size_t need = 0;
        char32_t cp = b;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            min = 0x10000;
        }
        size_t len = 1;
        if (b >= 0x80) {
            bool ok = need > 0 && i + need < n;
            for (size_t k = 1; ok && k <= need; ++k) {
                ok = (p[i + k] & 0xC0) == 0x80;
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            ok = ok && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
            if (ok) {
                len = need + 1;
            } else {
                cp = 0xFFFD;
            }
        }
        if (cp >= 0x10000) {
            t.units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            t.units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            t.byteAt.push_back(static_cast<uint32_t>(i));
            t.byteAt.push_back(static_cast<uint32_t>(i));
        } else {
            t.units.push_back(static_cast<char16_t>(cp));
            t.byteAt.push_back(static_cast<uint32_t>(i));
        }
        i += len;
    }
    t.byteAt.push_back(static_cast<uint32_t>(n));
    return t;
}

// Creating a break iterator loads rule data and costs far more than a whole layout, so each thread
// keeps one of each kind.
icu::BreakIterator& cachedIterator(bool line) {
    auto make = [](bool forLines) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            forLines ? icu::BreakIterator::createLineInstance(icu::Locale("ja@lb=strict"), status)
                     : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) {
            throw std::runtime_error(std::string("ICU break iterator unavailable: ") +
                                     u_errorName(status));
        }
        return it;
    };
    thread_local std::unique_ptr<icu::BreakIterator> lineIt;
    thread_local std::unique_ptr<icu::BreakIterator> charIt;
    auto& slot = line ? lineIt : charIt;
    if (!slot) slot = make(line);
    return *slot;
}

// The iterator keeps a reference to the text it was given: point it at something that lives on.
void detachText(icu::BreakIterator& it) {
    static const icu::UnicodeString kEmpty;
    it.setText(kEmpty);
}

struct Boundary {
    int32_t unit;  // UTF-16 offset where the next segment starts
    bool hard;     // a mandatory break ("\n" and friends)
};

// All line boundaries after 0, the end of the text included. The alias string must outlive the
// iteration (ICU keeps a reference), which this function guarantees.
std::vector<Boundary> lineBoundaries(const Utf16Text& t) {
    std::vector<Boundary> out;
    if (t.units.empty()) return out;
    const icu::UnicodeString alias(false, t.units.data(), static_cast<int32_t>(t.units.size()));
    icu::BreakIterator& it = cachedIterator(true);
    it.setText(alias);
    for (int32_t p = it.next(); p != icu::BreakIterator::DONE; p = it.next()) {
        const int32_t status = it.getRuleStatus();
        out.push_back({p, status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT});
    }
    detachText(it);
    return out;
}

bool isNewline(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool isTrimmedSpace(UChar32 c) { return c == 0x20 || c == 0x09 || c == 0x3000; }

// Kinsoku classes from the Unicode line-break property: closing marks, small kana, prolonged
// sound mark, iteration marks and sentence punctuation may not start a line; opening marks may
// not end one.
bool mayNotStartLine(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_CLOSE_PARENTHESIS:
        case U_LB_NONSTARTER:
        case U_LB_CONDITIONAL_JAPANESE_STARTER:
        case U_LB_EXCLAMATION:
        case U_LB_INFIX_NUMERIC:
            return true;
        case U_LB_QUOTATION:
            return u_charType(c) == U_FINAL_PUNCTUATION;
        default:
            return false;
    }
}

bool mayNotEndLine(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
        case U_LB_OPEN_PUNCTUATION:
            return true;
        case U_LB_QUOTATION:
            return u_charType(c) == U_INITIAL_PUNCTUATION;
        default:
            return false;
    }
}

UChar32 codePointAt(const std::u16string& u, int32_t i) {
    UChar32 c;
    U16_GET(u.data(), 0, i, static_cast<int32_t>(u.size()), c);
    return c;
}

// A unit of layout: an ICU segment, or one chunk of an over-long segment cut by characters.
struct Piece {
    int32_t begin;       // UTF-16 units
    int32_t contentEnd;  // end without trailing spaces
    int32_t spaceEnd;    // end without the newline
    float contentWidth;
    float spaceWidth;
    bool breakAfter;  // the line must end after this piece
    bool startsLine;  // the first chunk of an over-long run goes on a fresh line
    bool measured;    // contentWidth is a real measurement, not a sum of clusters
};

class Layout {
public:
    Layout(std::string_view utf8, float maxWidth, const MeasureFn& measure)
        : utf8_(utf8), text_(toUtf16(utf8)), maxWidth_(maxWidth), measure_(measure) {}

    std::vector<LaidLine> run() {
        buildPieces();
        return greedy();
    }

private:
    std::string_view bytes(int32_t from, int32_t to) const {
        const uint32_t a = text_.byteAt[static_cast<size_t>(from)];
        const uint32_t b = text_.byteAt[static_cast<size_t>(to)];
        return utf8_.substr(a, b - a);
    }

    float measure(int32_t from, int32_t to) {
        if (from >= to) return 0.0f;
        const std::string_view s = bytes(from, to);
        // Spaces between words are nearly always one ASCII space: measure it once.
        if (s == " ") {
            if (spaceWidth_ < 0.0f) spaceWidth_ = measure_(s);
            return spaceWidth_;
        }
        return measure_(s);
    }

    // Tolerates rounding in sums of fractional widths.
    bool fits(float w) const { return w <= maxWidth_ + 1e-3f; }

    void buildPieces() {
        const std::vector<Boundary> bounds = lineBoundaries(text_);
        const auto& u = text_.units;
        int32_t begin = 0;
        for (const Boundary& b : bounds) {
            // Trailing newline, then trailing spaces, are not part of what is drawn.
            int32_t contentEnd = begin;
            int32_t spaceEnd = begin;
            for (int32_t i = begin; i < b.unit;) {
                UChar32 c;
                U16_NEXT(u.data(), i, b.unit, c);
                if (!isNewline(c)) {
                    spaceEnd = i;
                    if (!isTrimmedSpace(c)) contentEnd = i;
                }
            }
            const float cw = measure(begin, contentEnd);
            const float sw = measure(contentEnd, spaceEnd);
            if (fits(cw) || contentEnd - begin <= 1) {
                pieces_.push_back({begin, contentEnd, spaceEnd, cw, sw, b.hard, false, true});
            } else {
                splitByCharacters(begin, contentEnd, spaceEnd, sw, b.hard);
            }
            begin = b.unit;
        }
    }

    // A run with no break opportunity is wider than the line: cut it between grapheme clusters,
    // each chunk as full as fits, moving a cut earlier when it would put a closing mark or small
    // kana at a line start or an opening mark at a line end.
    void splitByCharacters(int32_t begin, int32_t contentEnd, int32_t spaceEnd, float spaceWidth,
                           bool hardAfter) {
        std::vector<int32_t> cuts{begin};  // cluster starts, then contentEnd
        {
            const icu::UnicodeString alias(false, text_.units.data(),
                                           static_cast<int32_t>(text_.units.size()));
            icu::BreakIterator& it = cachedIterator(false);
            it.setText(alias);
            for (int32_t p = it.following(begin); p != icu::BreakIterator::DONE && p < contentEnd;
                 p = it.next()) {
                cuts.push_back(p);
            }
            detachText(it);
        }
        cuts.push_back(contentEnd);
        const size_t clusters = cuts.size() - 1;
        std::vector<float> widths(clusters);
        for (size_t k = 0; k < clusters; ++k) widths[k] = measure(cuts[k], cuts[k + 1]);

        auto allowedBefore = [&](size_t k) {
            return !mayNotStartLine(codePointAt(text_.units, cuts[k])) &&
                   !mayNotEndLine(codePointAt(text_.units, cuts[k - 1]));
        };

        size_t start = 0;
        bool first = true;
        while (start < clusters) {
            size_t end = start + 1;
            float sum = widths[start];
            while (end < clusters && fits(sum + widths[end])) sum += widths[end++];
            if (end < clusters) {
                size_t cut = end;
                while (cut > start + 1 && !allowedBefore(cut)) --cut;
                if (allowedBefore(cut)) {
                    for (size_t k = cut; k < end; ++k) sum -= widths[k];
                    end = cut;
                }
            }
            const bool last = end == clusters;
            pieces_.push_back({cuts[start], cuts[end], last ? spaceEnd : cuts[end], sum,
                               last ? spaceWidth : 0.0f, last ? hardAfter : true, first, false});
            first = false;
            start = end;
        }
    }

    std::vector<LaidLine> greedy() {
        std::vector<LaidLine> lines;
        const size_t n = pieces_.size();
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            float full = pieces_[i].contentWidth + pieces_[i].spaceWidth;
            while (!pieces_[j].breakAfter && j + 1 < n && !pieces_[j + 1].startsLine &&
                   fits(full + pieces_[j + 1].contentWidth)) {
                ++j;
                full += pieces_[j].contentWidth + pieces_[j].spaceWidth;
            }
            // The sum of pieces ignores kerning across them: measure the real line once and give
            // pieces back if it came out too wide.
            float width = j == i && pieces_[i].measured
                              ? pieces_[i].contentWidth
                              : measure(pieces_[i].begin, pieces_[j].contentEnd);
            while (!fits(width) && j > i) {
                --j;
                width = measure(pieces_[i].begin, pieces_[j].contentEnd);
            }
            lines.push_back({std::string(bytes(pieces_[i].begin, pieces_[j].contentEnd)), width});
            i = j + 1;
        }
        return lines;
    }

    std::string_view utf8_;
    Utf16Text text_;
    float maxWidth_;
    const MeasureFn& measure_;
    std::vector<Piece> pieces_;
    float spaceWidth_ = -1.0f;
};

}  // namespace

std::vector<LaidLine> breakLines(std::string_view utf8, float maxWidth, const MeasureFn& measure) {
    return Layout(utf8, maxWidth, measure).run();
}

std::vector<size_t> lineBreakOpportunities(std::string_view utf8) {
    const Utf16Text t = toUtf16(utf8);
    std::vector<size_t> out;
    for (const Boundary& b : lineBoundaries(t)) {
        const size_t byte = t.byteAt[static_cast<size_t>(b.unit)];
        if (byte < utf8.size()) out.push_back(byte);
    }
    return out;
}

}  // namespace cf
