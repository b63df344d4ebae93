// Menu data that could never finish is refused when its scene loads, with file, object and field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_support.h"
#include "platform/core/scene_loader.h"

namespace cf {
namespace {

// Each table row pastes one faulty component into an otherwise complete scene, opens it and
// expects a DataError whose text gives the file, the object path and the field. The helpers story
// and formulas build the longer components, so that a row states only the part that is wrong. The
// last test is the counterpart: it loads accepted speeds, which a check that refused every speed
// would fail.
struct BadCase {
    const char* label;
    // Raw JSON placed inside the components array, so it may hold several objects separated by
    // commas, as the audio rows do to put an AudioSource before the component under test.
    std::string component;  // on Canvas/Thing
    // Type and field joined by a dot, expected right after the object path in the message.
    std::string mustName;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// row would be shown as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

class BadMenuData : public testing::MenuTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadMenuData, IsRefusedNamingFileObjectAndField) {
    const BadCase& c = GetParam();
    // Line and Fade are there for the references in the rows, such as Canvas/Line and Canvas/Fade,
    // so that a missing target is not what gets reported.
    writeAsset("scenes/Bad.json", R"({"name": "Bad", "objects": [{"name": "Canvas",
        "components": [{"type": "Canvas"}], "children": [
            {"name": "Line", "components": [{"type": "LineBreakText"}]},
            {"name": "Thing", "components": [{"type": "Image"}, {"type": "SpriteRenderer"}, )" +
                                      c.component + "]}, " + testing::kFade + "]}]}");
    try {
        engine->openScene("Bad");
        // Reached only if openScene returned normally. An exception of another type is not caught
        // below and fails the test as well.
        FAIL() << "loaded without an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("Bad.json: Canvas/Thing: " + c.mustName),
                  std::string::npos)
            << e.what();
    }
}

std::string story(const std::string& sets) {
    return R"({"type": "ScenarioDisplayer", "speed": 0.03, "text": {"object": "Canvas/Line"},
        "stageSelect": "StageSelect", "tutorial": "Tutorial", "title": "StartMenu",
        "sme": {"object": "Canvas/Fade"}, )" +
           sets + "}";
}

// A formula display with n Japanese and m English texts.
std::string formulas(int n, int m, const std::string& list = "[9]") {
    // Builds a JSON array of count equal strings: 3 gives ["f", "f", "f"] and 0 gives []. The
    // separator is left out before the first entry, as JSON allows no leading comma.
    auto texts = [](int count) {
        std::string out = "[";
        for (int i = 0; i < count; ++i) out += std::string(i ? ", " : "") + "\"f\"";
        return out + "]";
    };
    return R"({"type": "FormulaController", "formulas": )" + texts(n) + R"(, "EFormulas": )" +
           texts(m) + R"(, "ActivatorNum": )" + list + "}";
}

// Five of the six line sets; ETexts2 is left out on purpose. One row adds it as an empty list and
// another leaves it missing, and both must be refused under the same field name.
const std::string kSets =
    R"("texts": ["a"], "texts2": ["b"], "texts3": ["c"], "ETexts": ["d"], "ETexts3": ["f"])";

// Many rows sit just outside a limit. Stage numbers run from 0 to 24, so -1 and 25 are refused,
// and each formula list needs 25 texts, so 24 is one short. In [9, 25] the first entry is valid,
// so the check has to look past it. A speed of 7 fails because 90 / 7 is not whole.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMenuData,
    ::testing::Values(
        BadCase{"FadeSpeedZero", R"({"type": "SceneMoveEffect", "fadeSpeed": 0})",
                "SceneMoveEffect.fadeSpeed"},
        BadCase{"FadeSpeedNegative", R"({"type": "SceneMoveEffect", "fadeSpeed": -0.1})",
                "SceneMoveEffect.fadeSpeed"},
        BadCase{"InvitationSpeedNotDividingNinety", R"({"type": "SleepText", "speed": 7})",
                "SleepText.speed"},
        BadCase{"InvitationSpeedZero", R"({"type": "SleepText", "speed": 0})", "SleepText.speed"},
        BadCase{"PictureSpeedNotDividingNinety", R"({"type": "Sleep", "speed": 7})", "Sleep.speed"},
        BadCase{"PictureSpeedNegative", R"({"type": "Sleep", "speed": -1})", "Sleep.speed"},
        BadCase{"EmptyLineSet", story(kSets + R"(, "ETexts2": [])"), "ScenarioDisplayer.ETexts2"},
        BadCase{"MissingLineSet", story(kSets), "ScenarioDisplayer.ETexts2"},
        BadCase{"StageBeyondTheLast",
                R"({"type": "StageChange", "stageNum": 25, "Locked": {"sprite": "a"},
                    "notCleared": {"sprite": "b"}, "cleared": {"sprite": "c"}})",
                "StageChange.stageNum"},
        BadCase{"StageBelowTheFirst",
                R"({"type": "StageChange", "stageNum": -1, "Locked": {"sprite": "a"},
                    "notCleared": {"sprite": "b"}, "cleared": {"sprite": "c"}})",
                "StageChange.stageNum"},
        BadCase{"NoStageTracks",
                R"({"type": "AudioSource"}, {"type": "StageSelectAudio", "selectBgm": "menu",
                    "bgm": []})",
                "StageSelectAudio.bgm"},
        BadCase{"NoTracksForTheStagePlayer",
                R"({"type": "AudioSource"}, {"type": "AudioRandom", "bgm": []})",
                "AudioRandom.bgm"},
        BadCase{"PopupStill", R"({"type": "OutsideOfPopup", "speed": 0})", "OutsideOfPopup.speed"},
        BadCase{"PopupBackwards", R"({"type": "OutsideOfPopup", "speed": -0.25})",
                "OutsideOfPopup.speed"},
        BadCase{"LinkToAFile", R"({"type": "URLOpener", "URL": "file:///etc/passwd"})",
                "URLOpener.URL"},
        BadCase{"OverlayOnAGameKey",
                R"({"type": "stageSelectTutorials", "dataName": "ClearedStage"})",
                "stageSelectTutorials.dataName"},
        BadCase{"JapaneseFormulasShort", formulas(24, 25), "FormulaController.formulas"},
        BadCase{"EnglishFormulasShort", formulas(25, 3), "FormulaController.EFormulas"},
        BadCase{"HintForNoStage", formulas(25, 25, "[9, 25]"), "FormulaController.ActivatorNum"},
        BadCase{"HintWithoutCover",
                R"({"type": "hintController", "hintText": {"object": "Canvas/Line"}})",
                "hintController.hintCover"}));

using MenuData = testing::MenuTest;

// 90 / 15 is 6 and 90 / 2.5 is 36, so a speed may be a fraction as long as it divides 90 evenly.
TEST_F(MenuData, DividingSpeedsLoad) {
    writeAsset("scenes/Good.json", R"({"name": "Good", "objects": [{"name": "Title",
        "components": [{"type": "Text"}, {"type": "SpriteRenderer"},
                       {"type": "SleepText", "speed": 15}, {"type": "Sleep", "speed": 2.5}]}]})");
    EXPECT_NO_THROW(engine->openScene("Good"));
}

}  // namespace
}  // namespace cf
