// The story: the line set by language and progress, typing and the two kinds of tap, the finish
// by progress, and the character counting the typing rests on.

#include <gtest/gtest.h>

#include <string>

#include "menu_support.h"
#include "menus/story.h"
#include "platform/ui/line_break_text.h"

namespace cf {
namespace {

// Every set has its own first line, so the set shown is plain from the first frame.
std::string storyScene(float speed) {
    return R"({"name": "prologue", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [
            {"name": "Line", "components": [{"type": "LineBreakText"}]},
            {"name": "Story", "components": [{"type": "ScenarioDisplayer", "speed": )" +
           std::to_string(speed) + R"(,
                "texts": ["ja opening", "二行目"], "texts2": ["ja second"], "texts3": ["ja ending"],
                "ETexts": ["en opening", "abcdefghijklmnopqrst", "last"],
                "ETexts2": ["en second"], "ETexts3": ["en ending"],
                "text": {"object": "Canvas/Line"}, "stageSelect": "StageSelect",
                "tutorial": "Tutorial", "title": "StartMenu", "sme": {"object": "Canvas/Fade"}}]},
            )" +
           testing::kFade + "]}]}";
}

class Story : public testing::MenuTest {
protected:
    void open(int lang, int progress, float speed = 0.1f) {
        for (const char* s : {"StageSelect", "Tutorial", "StartMenu"}) emptyScene(s);
        if (lang >= 0) store->setInt("Lang", lang);
        if (progress >= 0) store->setInt("prologue", progress);
        // The first line counts as typing until one second after launch: the story is never the
        // first scene, so tests start it later too.
        frames(51);
        openScene("prologue", storyScene(speed));
        line = engine->find("Canvas/Line")->getComponent<LineBreakText>();
        story = engine->find("Canvas/Story")->getComponent<ScenarioDisplayer>();
        frames(1);
    }
    // A tap: pressed and released within the next three frames, which run.
    void tapNow() {
        const uint64_t f = engine->frameCount() + 1;
        script(tap(f, {250, 400}));
        frames(3);
    }
    LineBreakText* line = nullptr;
    ScenarioDisplayer* story = nullptr;
};

struct SetCase {
    int lang;  // -1: no key
    int progress;
    const char* firstLine;
    int stored;  // "prologue" after the last line
    const char* scene;
};

TEST_F(Story, LineSetAndFinishFollowLanguageAndProgress) {
    const SetCase cases[] = {
        {-1, -1, "en opening", 1, "Tutorial"},  // fresh install
        {0, 1, "en opening", 1, "Tutorial"},
        {1, 1, "ja opening", 1, "Tutorial"},
        {1, 0, "ja opening", 1, "Tutorial"},
        {1, 2, "ja second", 3, "StageSelect"},
        {0, 2, "en second", 3, "StageSelect"},
        {2, 3, "en ending", 4, "StartMenu"},
        {1, 3, "ja ending", 4, "StartMenu"},
        {0, 4, "en opening", 3, "StageSelect"},  // a state the flow never makes
        {0, -5, "en opening", 1, "Tutorial"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string("Lang ") + std::to_string(c.lang) + " prologue " +
                     std::to_string(c.progress));
        store->deleteAll();
        open(c.lang, c.progress);
        EXPECT_EQ(line->text, c.firstLine);  // the first line is never typed
        const int lines =
            static_cast<int>((c.progress == 3 || c.progress == 2) ? 1 : (c.lang == 1 ? 2 : 3));
        // Past every line: each later line takes one tap to complete and one to pass.
        for (int i = 0; i < 2 * lines - 1; ++i) tapNow();
        EXPECT_EQ(store->getInt("prologue", 0), c.stored);
        EXPECT_EQ(Store(data.path()).getInt("prologue", 0), c.stored);
        EXPECT_GT(framesUntilSceneChange(10), 0);
        EXPECT_EQ(engine->activeSceneName(), c.scene);
    }
}

TEST_F(Story, ATapCompletesATypingLineAndTheNextTapMovesOn) {
    open(0, 0);  // speed 0.1: "abcdefghijklmnopqrst" takes 2 seconds
    tapNow();    // first line complete: on to the second
    EXPECT_EQ(line->text, "");
    EXPECT_FALSE(story->IsCompleteDisplayText());
    frames(25);  // 0.54 s since the line began
    EXPECT_EQ(line->text, "abcde");
    tapNow();  // completes on the next frame, without moving on
    EXPECT_EQ(line->text, "abcdefghijklmnopqrst");
    EXPECT_TRUE(story->IsCompleteDisplayText());
    frames(100);
    EXPECT_EQ(line->text, "abcdefghijklmnopqrst");
    tapNow();
    EXPECT_EQ(line->text, "");  // "last", typing
    frames(25);
    EXPECT_EQ(line->text, "last");
    tapNow();  // the last, complete line: the finish, even after quick skips
    EXPECT_EQ(store->getInt("prologue", 0), 1);
}

TEST_F(Story, TypingCountsCharactersNotBytes) {
    open(1, 0, 0.5f);  // "二行目": three characters, half a second each
    tapNow();
    frames(37);  // 0.78 s since the line began
    EXPECT_EQ(line->text, "二");
    frames(40);
    EXPECT_EQ(line->text, "二行目");
    EXPECT_EQ(characterCount("二行目 ok"), 6u);
    EXPECT_EQ(firstCharacters("二行目 ok", 4), "二行目 ");
    EXPECT_EQ(firstCharacters("ab", 5), "ab");
}

}  // namespace
}  // namespace cf
