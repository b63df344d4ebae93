#include "menus/developer.h"
#include "stage/globals.h"
