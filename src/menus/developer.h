#pragma once
// The behaviour that shows the developer switch (stage/globals.h) in the dump.

#include "platform/core/behaviour.h"

namespace cf {

template <class T>
class Declare;

class DevelopperMode : public Behaviour {
public:
    static void declare(Declare<DevelopperMode>& d);
};

}  // namespace cf
