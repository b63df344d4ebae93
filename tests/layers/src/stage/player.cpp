#include "bullets/ship.h"
#include "enemy.h"
