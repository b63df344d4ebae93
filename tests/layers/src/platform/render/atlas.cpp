#include "platform/core/object.h"
#include "platform/audio/synth.h"
