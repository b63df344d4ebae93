#include "platform/services/ads.h"
#include "platform/base/store.h"
