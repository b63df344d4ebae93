#include "menus/developer.h"
#include "ads/rewarded.h"
#include "patterns/rose.h"
