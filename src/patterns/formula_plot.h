#pragma once
// A small plot of the selected stage's curve beside its formula on the stage select, drawn with
// line segments from the same pure curve functions the patterns fly, so the player sees the shape
// they will dodge. Stages 9 and 16 use the player's current A and B; the plot is redrawn when the
// selection or the coefficients change. A stage whose family has no curve function yet shows no
// plot.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

template <class T>
class Declare;
class LineRenderer;

class CurvePlot : public Behaviour {
public:
    int segments = 120;
    float size = 0.7f;  // half the side of the square the curve is fitted into, world units
    float width = 0.03f;
    Color color{0.55f, 0.9f, 1, 1};
    int sortingOrder = 8;

    static void declare(Declare<CurvePlot>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    // `count` + 1 points along the stage's curve in its own units, the last closing the figure
    // where it closes; empty for a stage without a curve function.
    static std::vector<Vec2> curveOf(int stage, int keisuA, int keisuB, int count);

private:
    void Redraw();

    std::vector<LineRenderer*> lines_;
    int drawnStage = -1;
    int drawnA = 0;
    int drawnB = 0;
};

}  // namespace cf
