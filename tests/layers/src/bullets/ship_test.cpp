#include "stage/player.h"
#include "platform/core/object.h"
