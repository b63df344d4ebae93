// The sliding pop-up, the data deletion and the link button.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menu_support.h"
#include "menus/controls.h"
#include "platform/base/device.h"
#include "platform/base/log.h"

namespace cf {
namespace {

// Drives the pop-up, deletion and link components through their click methods in small inline
// scenes, then checks the resulting position, stored values or requested addresses. The pop-up
// tests must call openPopup first, because it sets the popup pointer that x() and slide() read.
// The storage tests reread the file through a second Store, so they see what was saved and not
// just what is in memory. The link test installs its own URL handler, which records addresses
// instead of opening them.
class ControlsTest : public testing::MenuTest {
protected:
    // A panel resting 1000 reference units right of the centre.
    void openPopup(float speed) {
        openScene("Menu", R"({"name": "Menu", "objects": [{"name": "Canvas",
            "components": [{"type": "Canvas"}], "children": [{"name": "Popup",
                "rect": {"anchor": [0.5, 0.5], "position": [1000, 0], "size": [600, 800]},
                "components": [{"type": "OutsideOfPopup", "speed": )" +
                              std::to_string(speed) + "}]}]}]}");
        frames(1);
        popup = engine->find("Canvas/Popup");
    }
    float x() const { return popup->transform.rect.anchoredPosition.x; }
    // The panel's x after each frame until it stops moving.
    std::vector<float> slide(int limit = 40) {
        // Runs all limit frames and records only changed positions, so the size is the number of
        // moves and a panel that never moves gives an empty list.
        std::vector<float> xs;
        float last = x();
        for (int i = 0; i < limit; ++i) {
            frames(1);
            if (x() != last) xs.push_back(x());
            last = x();
        }
        return xs;
    }
    GameObject* popup = nullptr;
};

// The share of the remaining distance covered grows by speed each frame. At 0.25 the panel goes
// 1000, 750, 375, 93.75 and stops, with 0.09375 of the way left. At 0.1 it makes nine moves and
// leaves 0.9 * 0.8 * ... * 0.1, about 0.000363.
struct SlideCase {
    float speed;
    size_t moves;
    float shortBy;  // share of the starting distance left at the end
};

class PopupSlides : public ControlsTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(PopupSlides, ApproachTheCentreFasterAndStopShort) {
    const SlideCase& c = GetParam();
    openPopup(c.speed);
    popup->getComponent<OutsideOfPopup>()->OnButtonClick();
    const std::vector<float> xs = slide();
    // A wrong count ends the test here, since back() on an empty vector is undefined.
    ASSERT_EQ(xs.size(), c.moves);
    EXPECT_NEAR(xs.back() / 1000, c.shortBy, 1e-4);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_LT(xs[i], xs[i - 1]);  // never past the centre
        EXPECT_GT(xs[i], 0);
    }
    // Closing goes back to the resting place the same way: just short of it.
    popup->getComponent<OutsideOfPopup>()->OnClick();
    const std::vector<float> back = slide();
    ASSERT_EQ(back.size(), c.moves);
    // Measured from where the opening stopped: at speed 0.25 that is 906.25 from the resting
    // place, of which about 84.96 is left.
    EXPECT_NEAR((1000 - back.back()) / (1000 - xs.back()), c.shortBy, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, PopupSlides,
                         ::testing::Values(SlideCase{0.25f, 3, 0.75f * 0.5f * 0.25f},
                                           SlideCase{0.1f, 9, 0.000363f}));

TEST_F(ControlsTest, ClosingDuringTheOpeningTurnsThePanelRound) {
    openPopup(0.25f);
    auto* p = popup->getComponent<OutsideOfPopup>();
    p->OnButtonClick();
    frames(2);  // 1000 → 750 → 375
    EXPECT_FLOAT_EQ(x(), 375);
    p->OnClick();
    frames(1);  // from 375 towards the resting place: a quarter, then half of what is left
    EXPECT_FLOAT_EQ(x(), 531.25f);
    frames(1);
    EXPECT_FLOAT_EQ(x(), 765.625f);
}

TEST_F(ControlsTest, DeletingKeepsOnlyTheHintsAndOpensTheTitle) {
    for (auto [key, value] : std::vector<std::pair<std::string, int>>{{"Hint", 6},
                                                                      {"ClearedStage", 12},
                                                                      {"prologue", 4},
                                                                      {"Volume", 0},
                                                                      {"Lang", 1},
                                                                      {"GuideStageSelect", 1}}) {
        store->setInt(key, value);
    }
    // Puts all six keys in the file first, so the reread at the end shows that the deletion
    // reached the file too.
    store->save();
    emptyScene("StartMenu");
    openScene("Settings", R"({"name": "Settings", "objects": [{"name": "Data",
        "components": [{"type": "DeleteData", "dataName": "ClearedStage"}]}]})");
    frames(1);
    engine->find("Data")->getComponent<DeleteData>()->OnClick();
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "StartMenu");
    const std::map<std::string, int> kept{{"Hint", 6}};
    EXPECT_EQ(store->all(), kept);
    EXPECT_EQ(Store(data.path()).all(), kept);
}

TEST_F(ControlsTest, DebugModeWritesItsKey) {
    openScene("Settings", R"({"name": "Settings", "objects": [{"name": "Data",
        "components": [{"type": "DeleteData", "dataName": "ClearedStage"}]}]})");
    engine->find("Data")->getComponent<DeleteData>()->DebugMode(24);
    // The test never calls save(), so 24 is in the file only if DebugMode saved it.
    EXPECT_EQ(Store(data.path()).getInt("ClearedStage", -1), 24);
}

struct LinkCase {
    const char* url;
    bool opened;
};

TEST_F(ControlsTest, TheLinkOpensOnlyPlainWebAddresses) {
    std::vector<std::string> asked;
    setUrlHandler([&asked](const std::string& address) {
        asked.push_back(address);
        return true;
    });
    openScene("Menu", R"({"name": "Menu", "objects": [{"name": "Link",
        "components": [{"type": "URLOpener", "URL": "https://example.com/"}]}]})");
    auto* link = engine->find("Link")->getComponent<URLOpener>();
    for (const LinkCase& c :
         {LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
          LinkCase{"https://example.com/$(reboot)", false},
          LinkCase{"https://example.com/a;b", false},
          LinkCase{"https://example.com/curvefire", true}}) {
        SCOPED_TRACE(c.url);
        asked.clear();
        Log::clearLines();
        // Set on the live component, because a scene file holding a refused address would already
        // fail to load.
        link->URL = c.url;
        link->OnClickOpenLink();
        EXPECT_EQ(asked, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        if (!c.opened) {
            // The old lines were cleared for this case, so the single line is its own refusal.
            ASSERT_EQ(Log::lines().size(), 1U);
            EXPECT_NE(Log::lines()[0].find("refused to open"), std::string::npos);
        }
    }
    // The handler holds a reference to the local asked, so it is removed before that vector is
    // destroyed.
    setUrlHandler({});
}

}  // namespace
}  // namespace cf
