#pragma once
// The developer switch: no adverts are requested and rewards are granted at once. It is a build
// option (CURVEFIRE_DEVELOPER_MODE), off by default; the game never changes it at run time.

#include "platform/core/behaviour.h"

namespace cf {

template <class T>
class Declare;

#ifndef CURVEFIRE_DEVELOPER_MODE
#define CURVEFIRE_DEVELOPER_MODE 0
#endif

class DevelopperMode : public Behaviour {
public:
    static inline bool isDevelopperMode = CURVEFIRE_DEVELOPER_MODE != 0;

    static void declare(Declare<DevelopperMode>& d);
};

}  // namespace cf
