#pragma once
// A small plot of the selected stage's curve beside its formula on the stage select, drawn with
// line segments from the same pure curve functions the patterns fly and the constants of the
// stage's own template, so the player sees the shape they will dodge. Stages 9 and 16 use the
// player's current A and B; the plot is redrawn when the selection or the coefficients change. A
// stage without a template, or whose pattern has no curve function, shows no plot.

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
    std::vector<GameObject*> stages;  // element s: the enemy template of stage s

    static void declare(Declare<CurvePlot>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

    // At most `count` + 1 points along the curve of the stage whose enemy template is `stage`,
    // in world units, the last closing the figure where it closes; a point that is not a number
    // breaks the line. Empty for no template or a pattern without a curve function.
    static std::vector<Vec2> curveOf(const GameObject* stage, int keisuA, int keisuB, int count);

private:
    void Redraw();

    std::vector<LineRenderer*> lines_;
    int drawnStage = -1;
    int drawnA = 0;
    int drawnB = 0;
};

}  // namespace cf
