#include "platform/ui/ui.h"
#include "stage/timer.h"
#include "platform/base/math.h"
