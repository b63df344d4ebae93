// The arithmetic that places things: rectangles under anchors, the canvas on the output, the
// letterbox, and when a press stops being a tap.
#include <gtest/gtest.h>

#include "platform/engine_support.h"
#include "platform/engine_types.h"
#include "platform/base/screen_layout.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

namespace cf::testing {
namespace {

// Compares the two axes separately with non-fatal checks, so one bad point can report both.
// Failures are reported at these lines rather than at the caller, which is why the table-driven
// tests add a trace naming the case.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(UiLayout, RectanglesFollowAnchorsPivotAndSize) {
    const UiRect parent{{100, 200}, {400, 300}};
    struct Case {
        const char* what;
        RectTransform rt;
        UiRect expected;
    };
    // Worked by hand from the parent's corner (100, 200) and size (400, 300). The size is the
    // anchor span plus the last pair: the inset case gives 400 - 20 = 380 by 300 - 10 = 290, and
    // its centre pivot shares the loss between both sides, hence the corner (110, 205). In the
    // last case the top edge is at 500, the offset lowers it to 495, and a pivot of 1 hangs the 30
    // units below that: 465.
    const Case cases[] = {
        {"centred point anchor",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
         {{250, 325}, {100, 50}}},
        {"bottom-left, pivot at its corner, moved",
         {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}},
         {{110, 220}, {50, 50}}},
        {"top-right corner, pivot top-right",
         {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {60, 40}},
         {{440, 460}, {60, 40}}},
        {"stretched with an inset",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}},
         {{110, 205}, {380, 290}}},
        {"stretched across, fixed height at the top",
         {{0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 30}},
         {{100, 465}, {400, 30}}},
    };
    for (const Case& c : cases) {
        UiRect r = resolveRect(parent, c.rt);
        SCOPED_TRACE(c.what);
        expectNear(r.min, c.expected.min);
        expectNear(r.size, c.expected.size);
    }
}

TEST(UiLayout, CanvasScalesUniformlyAndMapsBothWays) {
    // The 720 × 1280 canvas on the 500 × 888 screen, and on a wide output (bars at the sides).
    CanvasScaler s = CanvasScaler::fit({720, 1280}, {0, 0, 500, 888});
    // Height is the tighter fit here, 0.69375 against 500 / 720 = 0.694, so the canvas is 499.5
    // pixels wide and a quarter pixel is left on each side.
    EXPECT_NEAR(s.scale, 888.0f / 1280, 1e-5);
    // Canvas y grows upwards and pixel y downwards, so the canvas's top edge lands on pixel row 0.
    expectNear(s.toPixels({0, 1280}), {(500 - 720 * s.scale) / 2, 0});
    expectNear(s.toPixels({360, 0}), {250, 888});
    CanvasScaler wide = CanvasScaler::fit({720, 1280}, {10, 20, 1280, 640});
    EXPECT_NEAR(wide.scale, 0.5f, 1e-6);
    // At half scale the canvas is 360 pixels wide. The bars take 460 on each side, and the
    // output's own corner (10, 20) is added on top, giving x = 470.
    expectNear(wide.toPixels({0, 1280}), {10 + (1280 - 360) / 2.0f, 20});
    expectNear(wide.fromPixels(wide.toPixels({123, 456})), {123, 456});
    float x, y, w, h;
    wide.toPixels(UiRect{{100, 200}, {40, 60}}, x, y, w, h);
    EXPECT_NEAR(x, 470 + 50, 1e-3);
    // A pixel rectangle starts at its top edge, which is canvas y 200 + 60 = 260, so the row is 20
    // + 1020 * 0.5 = 530.
    EXPECT_NEAR(y, 20 + (1280 - 260) * 0.5f, 1e-3);
    EXPECT_NEAR(w, 20, 1e-4);
    EXPECT_NEAR(h, 30, 1e-4);
}

TEST(UiLayout, ObjectRectanglesNestUnderTheCanvas) {
    Log::setEchoToStderr(false);
    registerEngineTypes();
    Engine engine;
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* panel = engine.createObject("Panel", canvas);
    panel->transform.hasRect = true;
    // Stretched along the bottom edge: the width is 720 - 40 = 680, centred to start at x = 20,
    // and the height is the plain 200 because both anchors share one y.
    panel->transform.rect = {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-40, 200}};
    GameObject* group = engine.createObject("Group", panel);  // no rectangle: the panel's
    GameObject* button = engine.createObject("Button", group);
    button->transform.hasRect = true;
    button->transform.rect = {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {80, 40}};
    EXPECT_EQ(rectOf(*canvas), (UiRect{{0, 0}, {720, 1280}}));
    EXPECT_EQ(rectOf(*panel), (UiRect{{20, 100}, {680, 200}}));
    EXPECT_EQ(rectOf(*group), rectOf(*panel));
    UiRect b = rectOf(*button);
    // The panel's top-right corner is (20 + 680, 100 + 200) = (700, 300). The button's own
    // top-right corner sits 10 inside it, so its minimum is (610, 250).
    expectNear(b.min, {700 - 10 - 80, 300 - 10 - 40});
}

TEST(Letterbox, ScreenPointsMapToTheReferenceWithBars) {
    struct Case {
        int w, h;
        PixelRect viewport;
        Vec2 drawable, reference;
    };
    const Case cases[] = {
        {500, 888, {0, 0, 500, 888}, {0, 0}, {0, 888}},  // origin flips to bottom
        {500, 888, {0, 0, 500, 888}, {250, 888}, {250, 0}},
        {1000, 888, {250, 0, 500, 888}, {250, 0}, {0, 888}},       // bars left and right
        {1000, 888, {250, 0, 500, 888}, {100, 444}, {-150, 444}},  // in a bar: outside
        {1000, 1776, {0, 0, 1000, 1776}, {500, 1776}, {250, 0}},   // scaled up twice
        {500, 1200, {0, 156, 500, 888}, {250, 600}, {250, 444}},   // bars above and below
    };
    for (const Case& c : cases) {
        Letterbox l = Letterbox::fit(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(l.viewport, c.viewport);
        expectNear(l.toReference(c.drawable), c.reference);
        // The inverse is checked with the same pairs, including the point in a bar, so neither
        // direction may clamp to the viewport.
        expectNear(l.toDrawable(c.reference), c.drawable);
    }
}

TEST(TapTracker, APressThatMovesPastTheThresholdIsADragForGood) {
    TapTracker t(8);
    t.down({100, 100});
    t.move({105, 104});
    // The release is 6 right and 5 down of the press, about 7.8 pixels in a straight line. Adding
    // the two axes would give 11 and wrongly make this a drag.
    EXPECT_TRUE(t.up({106, 105})) << "within 8 px: a tap";

    t.down({100, 100});
    t.move({109, 100});
    EXPECT_TRUE(t.dragging());
    t.move({100, 100});  // coming back does not make it a tap again
    EXPECT_FALSE(t.up({100, 100}));

    t.down({100, 100});
    // No move is reported before this release, so the release position itself has to be measured
    // against the threshold.
    EXPECT_FALSE(t.up({100, 120})) << "a jump between polls counts too";
    EXPECT_FALSE(t.up({100, 100})) << "no press, no tap";
}

}  // namespace
}  // namespace cf::testing
