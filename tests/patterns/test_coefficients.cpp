// The player's coefficients typed into the stage select's fields, the formula display (its
// language, its list of stages and its refresh), and the plot of the selected stage's curve.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/stage_prefabs.h"
#include "game_support.h"
#include "patterns/coefficients.h"
#include "patterns/formula_plot.h"
#include "patterns/rose.h"
#include "patterns/rose_curve.h"
#include "patterns/sine.h"
#include "platform/components/line_renderer.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui.h"
#include "stage/enemy.h"

namespace cf {
namespace {

// One row of the table: the text in the field, the value in force before the edit and the value in
// force after it. Where the text is rejected, `expected` equals `current`.
struct Typed {
    const char* text;
    int current;
    int expected;
};

TEST(Coefficient, TypedTextIsClampedOrRejected) {
    // Whole numbers are clamped to 1..10, and text that is not wholly a number leaves `current`
    // alone. 2147483647 still fits an int and so clamps to 10, while 99999999999 does not fit and
    // is rejected like "abc". A leading blank is rejected too, though a leading plus sign is
    // accepted. The "-" row starts from 3, which shows that a rejection gives back the value
    // passed in and not a fixed 5.
    const Typed cases[] = {
        {"0", 5, 1},  {"-3", 5, 1},          {"11", 5, 10}, {"250", 5, 10},
        {"7", 5, 7},  {"+4", 5, 4},          {"", 5, 5},    {"abc", 5, 5},
        {"7a", 5, 5}, {"99999999999", 5, 5}, {"-", 3, 3},   {"2147483647", 5, 10},
        {" 7", 5, 5},
    };
    for (const Typed& c : cases) {
        EXPECT_EQ(ChangeableCoefficient::ReadKeisu(c.text, c.current), c.expected)
            << '"' << c.text << '"';
    }
}

TEST(Coefficient, AStageIsNumberedByItsFirstPosition) {
    // 9 stands at positions 0 and 2, so a search that ran from the back would give 2. A stage not
    // in the list, or an empty list, gives -1.
    const std::vector<int> list{9, 13, 9, 24};
    EXPECT_EQ(FormulaController::IndexOf(list, 9), 0);
    EXPECT_EQ(FormulaController::IndexOf(list, 24), 3);
    EXPECT_EQ(FormulaController::IndexOf(list, 5), -1);
    EXPECT_EQ(FormulaController::IndexOf({}, 0), -1);
    // ReturnShisu runs the same search over the controller's own ActivatorNum; a bare object
    // outside any scene is enough for it.
    FormulaController fc;
    fc.ActivatorNum = list;
    EXPECT_EQ(fc.ReturnShisu(13), 1);
    EXPECT_EQ(fc.ReturnShisu(0), -1);
}

// 25 texts "ja0".."ja24" and "en0".."en24".
std::string texts(const char* prefix) {
    // Builds a JSON array for splicing into the scene. Text i carries its own index, so the string
    // on display tells which stage was looked up. The separator goes before each item but the
    // first, which avoids a trailing comma.
    std::string out = "[";
    for (int i = 0; i < 25; ++i) {
        out += std::string(i ? ", " : "") + "\"" + prefix + std::to_string(i) + "\"";
    }
    return out + "]";
}

// Drives the display through the static selection and the stored language, then reads back the
// text and the panel's active state.
class Formula : public testing::GameTest {
protected:
    // `extra` lands inside the FormulaController object right after ActivatorNum, so it has to
    // begin with a comma. The panel belongs to stages 9 and 16 only. The fields start as "3" and
    // "4", which differ from the coefficients in force, so a test can see them overwritten.
    void open(const std::string& extra = "") {
        openScene("Formula", R"({"name": "Formula", "objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Text", "components": [{"type": "Text"},
                    {"type": "FormulaController", "formulas": )" +
                                 texts("ja") + R"(, "EFormulas": )" + texts("en") +
                                 R"(, "activatedObj": {"object": "Canvas/Panel"},
                     "ActivatorNum": [9, 16])" +
                                 extra + R"(}]},
                {"name": "Panel"},
                {"name": "Coefficients", "components": [{"type": "ChangeableCoefficient"}],
                 "children": [
                    {"name": "A", "components": [{"type": "InputField", "text": "3"}]},
                    {"name": "B", "components": [{"type": "InputField", "text": "4"}]}]}]}]})");
    }
    std::string shown() { return engine->find("Canvas/Text")->getComponent<Text>()->text; }
    bool panel() { return engine->find("Canvas/Panel")->activeSelf(); }
    // Raises the selection signal for exactly one frame, as a change of stage does. Lowering it
    // again matters: a later write to enemyNumber alone must not refresh the text.
    void select(int stage) {
        EnemyManager::enemyNumber = stage;
        EnemyManager::EnumChanged = true;
        frames(1);
        EnemyManager::EnumChanged = false;
    }
};

TEST_F(Formula, FollowsTheSelectionInTheStoredLanguage) {
    EnemyManager::enemyNumber = 9;
    open();
    frames(1);
    EXPECT_EQ(shown(), "en9");  // no "Lang" stored: English
    EXPECT_TRUE(panel());
    select(4);
    EXPECT_EQ(shown(), "en4");
    EXPECT_FALSE(panel());
    // Both the language and the stage change here without the signal, so the old text stays. The
    // following select(16) then picks up both at once.
    store->setInt("Lang", 1);
    EnemyManager::enemyNumber = 16;
    frames(1);
    EXPECT_EQ(shown(), "en4");  // nothing changes until the selection signal
    select(16);
    EXPECT_EQ(shown(), "ja16");
    EXPECT_TRUE(panel());
    store->setInt("Lang", 0);
    select(24);
    EXPECT_EQ(shown(), "en24");
}

TEST_F(Formula, JapaneseOnlyIgnoresTheLanguage) {
    EnemyManager::enemyNumber = 3;
    // No language is stored, which would otherwise mean English and "en3".
    open(R"(, "JapaneseOnly": true)");
    frames(1);
    EXPECT_EQ(shown(), "ja3");
}

TEST_F(Formula, TheFieldsShowTheValuesInForceAndSetThem) {
    // Set before the scene opens, because the fields take their text from the values in force when
    // they start. KeisuB is left alone and shows its initial 5.
    ChangeableCoefficient::KeisuA = 7;
    open();
    frames(1);
    auto field = [&](const char* path) { return engine->find(path)->getComponent<InputField>(); };
    EXPECT_EQ(field("Canvas/Coefficients/A")->text, "7");
    EXPECT_EQ(field("Canvas/Coefficients/B")->text, "5");
    auto* c = engine->find("Canvas/Coefficients")->getComponent<ChangeableCoefficient>();
    // Writing the text triggers nothing by itself; the handlers are called by hand below, as the
    // end of a keystroke would call them.
    field("Canvas/Coefficients/A")->text = "250";
    field("Canvas/Coefficients/B")->text = "";
    c->ChangeKeisuA();
    c->ChangeKeisuB();
    EXPECT_EQ(ChangeableCoefficient::KeisuA, 10);
    EXPECT_EQ(ChangeableCoefficient::KeisuB, 5);
    // The clamp shows at once; an emptied field waits for the end of the edit.
    EXPECT_EQ(field("Canvas/Coefficients/A")->text, "10");
    EXPECT_EQ(field("Canvas/Coefficients/B")->text, "");
    c->ShowKeisu();
    EXPECT_EQ(field("Canvas/Coefficients/B")->text, "5");
    field("Canvas/Coefficients/B")->text = "0";
    c->ChangeKeisuB();
    EXPECT_EQ(ChangeableCoefficient::KeisuB, 1);
    EXPECT_EQ(field("Canvas/Coefficients/B")->text, "1");
    field("Canvas/Coefficients/B")->text = "3";
    c->ChangeKeisuB();
    EXPECT_EQ(ChangeableCoefficient::KeisuB, 3);
    EXPECT_EQ(field("Canvas/Coefficients/B")->text, "3");
}

// --- the plot --------------------------------------------------------------------------------

// The plot over the shipped stage templates, as the stage select loads them.
class ShippedPlot : public testing::GameTest {
protected:
    // Swaps the base fixture's engine for one that reads the shipped assets. The old engine goes
    // first, then the global state is reset, and only then is the new one built, so it starts from
    // cleared globals. The store has to be attached again, since the new engine does not know it.
    ShippedPlot() {
        engine.reset();
        GlobalRegistry::instance().resetAll();
        engine = std::make_unique<Engine>(Engine::Options{CURVEFIRE_ASSET_DIR, {500, 888}});
        engine->setStore(store.get());
    }
    // Gives the loader's template, not a spawned copy, or null when the stage has no prefab name;
    // curveOf answers null with an empty list.
    const GameObject* stage(int s) {
        const std::string name = testing::stagePrefabName(s);
        return name.empty() ? nullptr : engine->loader().prefab(name);
    }
};

TEST_F(ShippedPlot, TheRoseOfTheCoefficientsClosesOnItself) {
    const float size = stage(9)->getComponent<RoseMove>()->size;
    for (auto [a, b] : {std::pair{7, 3}, std::pair{2, 5}, std::pair{4, 6}, std::pair{10, 1}}) {
        // 720 segments have 721 end points, so a closed curve repeats its first point as its last.
        const std::vector<Vec2> p = CurvePlot::curveOf(stage(9), a, b, 720);
        ASSERT_EQ(p.size(), 721u);
        EXPECT_NEAR(p.front().x, p.back().x, 1e-3) << a << "/" << b;
        EXPECT_NEAR(p.front().y, p.back().y, 1e-3) << a << "/" << b;
        // Every point lies on r = size · sin(kθ) for its own angle.
        const float k = static_cast<float>(a) / static_cast<float>(b);
        for (size_t i = 0; i < p.size(); i += 37) {
            const float theta = std::atan2(p[i].y, p[i].x) / kDegToRad;
            const float r = std::hypot(p[i].x, p[i].y);
            bool onRose = false;
            // atan2 only gives an angle within one turn, but the curve may need several: 2/5
            // closes after 1800 degrees. A negative radius also puts the point on the opposite
            // side, hence steps of half a turn. Twelve each way reach 2160 degrees, enough for all
            // four pairs.
            for (int turn = -12; turn <= 12 && !onRose; ++turn) {
                const curve::RosePoint q = curve::rose(theta + 180.0f * turn, k, size);
                onRose = std::hypot(q.x, q.y) == 0 ? r < 1e-3
                                                   : std::fabs(std::hypot(q.x, q.y) - r) < 5e-3;
            }
            EXPECT_TRUE(onRose) << a << "/" << b << " point " << i;
        }
    }
}

// Every stage has its plot, within the segments the display has; no template, no plot.
TEST_F(ShippedPlot, EveryStageHasAPlotThatFitsItsSegments) {
    for (int s = 0; s < 25; ++s) {
        const std::vector<Vec2> p = CurvePlot::curveOf(stage(s), 2, 5, 100);
        EXPECT_GE(p.size(), 4u) << s;
        EXPECT_LE(p.size(), 101u) << s;
        size_t drawn = 0;
        // A NaN x marks a point that is not drawn, so it counts towards the size but not here.
        for (const Vec2& q : p) drawn += !std::isnan(q.x) && std::isfinite(q.y);
        EXPECT_GE(drawn, 4u) << s;
    }
    EXPECT_TRUE(CurvePlot::curveOf(nullptr, 2, 5, 100).empty());
    EXPECT_EQ(CurvePlot::curveOf(stage(1), 2, 5, 100).size(), 101u);
}

// The sines stand the way the bullets do: a sweep across the ship's height is wide, one down its
// column and the falling curtains are tall.
TEST_F(ShippedPlot, TheSinesStandTheWayTheBulletsDo) {
    auto extent = [](const std::vector<Vec2>& p) {
        // The box starts inside out, so the first drawn point sets both corners. Undrawn points
        // are skipped to keep NaN out of the comparison.
        Vec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
        for (const Vec2& q : p) {
            if (std::isnan(q.x)) continue;
            low = glm::min(low, q);
            high = glm::max(high, q);
        }
        return high - low;
    };
    for (int s : {0, 7, 21}) {
        const Vec2 e = extent(CurvePlot::curveOf(stage(s), 2, 5, 200));
        EXPECT_GT(e.y, e.x) << s;
    }
    for (int s : {12, 17}) {
        const Vec2 e = extent(CurvePlot::curveOf(stage(s), 2, 5, 200));
        EXPECT_GT(e.x, e.y) << s;
    }
}

// The plot follows the template it is given: another tuning, another curve.
TEST_F(ShippedPlot, ATemplatesTuningIsThePlotsConstant) {
    GameObject* curtain = engine->loader().prefab(testing::stagePrefabName(0));
    auto* move = curtain->getComponent<SinMove>();
    const std::vector<Vec2> before = CurvePlot::curveOf(curtain, 2, 5, 50);
    const float keisu = move->keisu;
    move->keisu = keisu / 2;
    const std::vector<Vec2> after = CurvePlot::curveOf(curtain, 2, 5, 50);
    // The template belongs to the loader and is changed in place, so the tuning is put back before
    // an assertion can leave the test.
    move->keisu = keisu;
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x / 2, 1e-5) << i;
        EXPECT_FLOAT_EQ(after[i].y, before[i].y) << i;
    }
}

class PlotScene : public testing::GameTest {
protected:
    // Collects the segments in child order, hidden ones included, so an index names the same
    // segment across redraws.
    std::vector<LineRenderer*> lines() {
        std::vector<LineRenderer*> out;
        for (GameObject* c : engine->find("Plot")->children()) {
            if (auto* l = c->getComponent<LineRenderer>()) out.push_back(l);
        }
        return out;
    }
};

TEST_F(PlotScene, RedrawsWhenTheStageOrTheCoefficientsChange) {
    writeAsset("prefabs/dot.json", R"({"name": "dot", "components": [{"type": "BulletMove",
        "speed": [1], "rotate": [0], "kasokudo": [0], "MaxSpeed": [0], "MinSpeed": [0],
        "time": [100]}]})");
    writeAsset("prefabs/rose.json", R"({"name": "rose", "components": [
        {"type": "RoseMove", "keisu": 2, "size": 2}]})");
    writeAsset("prefabs/own_rose.json", R"({"name": "own_rose", "components": [
        {"type": "Enemy"}, {"type": "BulletPool"}, {"type": "RoseMove", "keisu": 0.4, "size": 2},
        {"type": "ChangeableRose", "shotDelay": 0.1,
         "bullet": [{"prefab": "dot"}, {"prefab": "dot"}]}]})");
    writeAsset("prefabs/square.json", R"({"name": "square", "components": [
        {"type": "Enemy"}, {"type": "BulletPool"},
        {"type": "SquareDnmk", "bullet": {"prefab": "dot"}, "shotBlank": 1, "shotNum": 4}]})");
    EnemyManager::enemyNumber = 9;
    std::string stages = "[";
    for (int s = 0; s < 16; ++s) {
        // Only stages 1, 9 and 15 have a template. Entry 15 also closes the array, so it has to
        // stay the last one of the loop.
        stages += s == 1    ? R"({"prefab": "rose"}, )"
                  : s == 9  ? R"({"prefab": "own_rose"}, )"
                  : s == 15 ? R"({"prefab": "square"}])"
                            : "null, ";
    }
    openScene("Plot", R"({"name": "Plot", "objects": [
        {"name": "Plot", "components": [{"type": "CurvePlot", "segments": 40, "size": 1,
                                         "stages": )" +
                          stages + "}]}]}");
    frames(1);
    ASSERT_EQ(lines().size(), 40u);
    // Copied by value, as the redraw overwrites the renderer's own positions.
    const Vec3 before = lines()[5]->positions[0];
    for (LineRenderer* l : lines()) {
        // Fitted into the square of half side 1.
        EXPECT_LE(std::fabs(l->positions[0].x), 1.0001f);
        EXPECT_LE(std::fabs(l->positions[0].y), 1.0001f);
    }
    // No selection signal is raised here: the plot notices new coefficients, and below a new stage
    // number, by itself within a frame.
    ChangeableCoefficient::KeisuA = 7;
    ChangeableCoefficient::KeisuB = 3;
    frames(1);
    EXPECT_NE(lines()[5]->positions[0], before);
    EnemyManager::enemyNumber = 15;  // the square: four sides, the other segments hidden
    frames(1);
    for (size_t i = 0; i < lines().size(); ++i) {
        EXPECT_EQ(lines()[i]->gameObject().activeInHierarchy(), i < 4) << i;
    }
    // This template has a RoseMove but no Enemy or pool, and it is still plotted.
    EnemyManager::enemyNumber = 1;
    frames(1);
    EXPECT_TRUE(lines()[0]->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace cf
