// The stored hint bits, the hint cover on the stage select and its unlock by the advert's
// reward, and the language buttons with the translated texts.

#include <gtest/gtest.h>

#include <string>

#include "menu_support.h"
#include "menus/hints.h"
#include "menus/language.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"

namespace cf {
namespace {

TEST(HintBits, StoredValueReadsBitByBit) {
    struct Case {
        int stored;
        const char* binary;
        int k;
        bool unlocked;
    };
    const Case cases[] = {
        {0, "0", 0, false},    {4, "100", 2, true},  {4, "100", 0, false},
        {4, "100", 1, false},  {4, "100", 3, false},  // beyond the highest set bit
        {12, "1100", 3, true}, {-5, "0", 0, false},  {-5, "0", 2, false},  // damaged: none
        {5, "101", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hints::binary(c.stored), c.binary) << c.stored;
        EXPECT_EQ(hints::unlocked(c.stored, c.k), c.unlocked) << c.stored << " bit " << c.k;
    }
    EXPECT_EQ(hints::withHint(4, 3), 12);
    EXPECT_EQ(hints::withHint(12, 3), 12);
    EXPECT_EQ(hints::withHint(4, -1), 4);
    EXPECT_EQ(hints::withHint(-5, 1), 2);  // a damaged value only ever grows
    EXPECT_EQ(hints::withHint(0, 31), 0);
}

// Stages 9, 13, 14 and 16 have hints 0 to 3.
class Hints : public testing::MenuTest {
protected:
    void open(int stage) {
        EnemyManager::enemyNumber = stage;
        openScene("Hints", R"({"name": "Hints", "objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "HintText", "components": [{"type": "Text"},
                    {"type": "FormulaController", "formulas": )" +
                               texts() + R"(, "EFormulas": )" + texts() + R"(,
                     "ActivatorNum": [9, 13, 14, 16]}]},
                {"name": "Cover"},
                {"name": "Hints", "components": [{"type": "hintController",
                    "hintText": {"object": "Canvas/HintText"},
                    "hintCover": {"object": "Canvas/Cover"}}]}]}]})");
        frames(1);
    }
    static std::string texts() {
        std::string out = "[";
        for (int i = 0; i < 25; ++i) out += std::string(i ? ", " : "") + "\"h\"";
        return out + "]";
    }
    void select(int stage) {
        EnemyManager::enemyNumber = stage;
        EnemyManager::EnumChanged = true;
        frames(2);  // the signal stays up for two frames
        EnemyManager::EnumChanged = false;
    }
    bool covered() { return engine->find("Canvas/Cover")->activeSelf(); }
    hintController* controller() {
        return engine->find("Canvas/Hints")->getComponent<hintController>();
    }
};

TEST_F(Hints, TheCoverFollowsTheStoredBitOfTheSelectedStage) {
    store->setInt("Hint", 4);  // bit 2: stage 14
    open(9);
    engine->find("Canvas/Cover")->setActive(false);
    select(9);
    EXPECT_TRUE(covered());
    select(14);
    EXPECT_FALSE(covered());
    select(13);
    EXPECT_TRUE(covered());
    select(16);  // position 3, beyond the highest set bit
    EXPECT_TRUE(covered());
    engine->find("Canvas/Cover")->setActive(false);
    select(5);  // no hint: the cover is left as it was
    EXPECT_FALSE(covered());
}

// On entry, before any selection: the cover is the scene's (shown) until the stored bit says.
TEST_F(Hints, TheCoverFollowsTheStoredBitFromTheFirstFrame) {
    store->setInt("Hint", 4);  // bit 2: stage 14
    open(14);
    EXPECT_FALSE(covered());
    open(13);
    EXPECT_TRUE(covered());
    engine->find("Canvas/Cover")->setActive(false);
    open(5);  // no hint: as the scene has it
    EXPECT_TRUE(covered());
}

TEST_F(Hints, TheRewardUnlocksForGoodAndNeverLowersTheStoredValue) {
    store->setInt("Hint", 4);
    open(16);
    select(16);
    EXPECT_TRUE(covered());
    controller()->Reward();
    EXPECT_FALSE(covered());
    EXPECT_EQ(store->getInt("Hint", 0), 12);
    // A second launch: read back from the file.
    Store again(data.path());
    EXPECT_EQ(again.getInt("Hint", 0), 12);

    select(5);  // no hint here: a reward stores nothing
    controller()->Reward();
    EXPECT_EQ(store->getInt("Hint", 0), 12);
}

TEST_F(Hints, ADamagedValueReadsAsNothingUnlocked) {
    store->setInt("Hint", -5);
    open(13);
    select(13);
    EXPECT_TRUE(covered());
    controller()->Reward();
    EXPECT_EQ(store->getInt("Hint", 0), 2);
}

// --- language --------------------------------------------------------------------------------

// The system's language for one test.
class Language : public testing::MenuTest {
protected:
    void systemLocale(const char* locale) {
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", locale, 1);
    }
    void TearDown() override {
        ::unsetenv("LC_ALL");
        testing::MenuTest::TearDown();
    }
    void open() {
        writeAsset("scenes/Lang.json", R"({"name": "Lang", "objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Buttons", "components": [{"type": "LanguageChanger"}]},
                {"name": "Label", "components": [{"type": "Text", "text": "?"},
                    {"type": "Image"},
                    {"type": "Translator", "JText": "はい", "EText": "Yes",
                     "JTexture": {"sprite": "ja"}, "ETexture": {"sprite": "en"}}]},
                {"name": "Picture", "components": [{"type": "Text", "text": "?"},
                    {"type": "Image"},
                    {"type": "Translator", "JText": "はい", "EText": "Yes",
                     "JTexture": {"sprite": "ja"}, "ETexture": {"sprite": "en"},
                     "isTexture": true}]},
                {"name": "Japanese", "components": [{"type": "LanguageMark", "language": 1,
                    "mark": {"object": "Canvas/Japanese/Mark"}}],
                 "children": [{"name": "Mark"}]}]}]})");
        engine->openScene("Lang");
    }
    std::string text(const char* path) { return engine->find(path)->getComponent<Text>()->text; }
    std::string picture(const char* path) {
        return std::string(engine->find(path)->getComponent<Image>()->sprite.name);
    }
    bool marked() { return engine->find("Canvas/Japanese/Mark")->activeSelf(); }
};

// Before anything has stored the language (the title stores it), the first text drawn already
// speaks the system's language; an unknown stored value reads the same way.
TEST_F(Language, TheFirstTextDrawnFollowsTheSystemUntilALanguageIsStored) {
    struct Case {
        const char* locale;
        int stored;  // -1: none
        const char* words;
    } cases[] = {{"ja_JP.UTF-8", -1, "はい"},
                 {"en_US.UTF-8", -1, "Yes"},
                 {"ja_JP.UTF-8", 7, "はい"},
                 {"ja_JP.UTF-8", 0, "Yes"},
                 {"en_US.UTF-8", 1, "はい"}};
    for (const Case& c : cases) {
        systemLocale(c.locale);
        if (c.stored >= 0) store->setInt("Lang", c.stored);
        open();
        engine->frame(0.02);  // the first frame: what it draws is what was chosen at start
        EXPECT_EQ(text("Canvas/Label"), c.words) << c.locale << " " << c.stored;
        EXPECT_EQ(marked(), std::string(c.words) == "はい") << c.locale << " " << c.stored;
        store->deleteAll();
    }
}

TEST_F(Language, TheButtonStoresTheChoiceAndTextsOnScreenFollowAtOnce) {
    systemLocale("en_US.UTF-8");
    open();
    frames(1);
    // Each Translator touches only its own kind.
    EXPECT_EQ(text("Canvas/Label"), "Yes");
    EXPECT_EQ(picture("Canvas/Label"), "");
    EXPECT_EQ(text("Canvas/Picture"), "?");
    EXPECT_EQ(picture("Canvas/Picture"), "en");
    EXPECT_FALSE(marked());

    engine->find("Canvas/Buttons")->getComponent<LanguageChanger>()->OnClick(1);
    EXPECT_EQ(Store(data.path()).getInt("Lang", 0), 1);  // saved at once
    frames(1);
    EXPECT_EQ(text("Canvas/Label"), "はい");
    EXPECT_EQ(picture("Canvas/Picture"), "ja");
    EXPECT_EQ(text("Canvas/Picture"), "?");
    EXPECT_TRUE(marked());
    engine->find("Canvas/Buttons")->getComponent<LanguageChanger>()->OnClick(0);
    frames(1);
    EXPECT_EQ(text("Canvas/Label"), "Yes");
    EXPECT_FALSE(marked());
}

}  // namespace
}  // namespace cf
