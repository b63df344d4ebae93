#pragma once
// Developer aids kept in the scenes: a line showing an object's right direction, and a log line
// with an object's up direction.

#include "platform/base/math.h"
#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
class Declare;
class LineRenderer;

class ssss : public Behaviour {
public:
    GameObject* ss = nullptr;  // the object whose direction is shown

    static void declare(Declare<ssss>& d);
    void validate(Validator& v) const;
    void start() override;
    void update();

private:
    Vec3 posi{0, 0, 0};
    LineRenderer* LR = nullptr;
};

class sss : public Behaviour {
public:
    static void declare(Declare<sss>& d);
    void start() override;

private:
    Routine Report();
};

}  // namespace cf
