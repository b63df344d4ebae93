#include "platform/engine_types.h"
