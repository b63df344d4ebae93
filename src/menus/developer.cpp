/*
 * Registers the global developer switch by name; the behaviour itself does nothing else.
 */
#include "menus/developer.h"

#include "platform/core/type_registry.h"
#include "stage/globals.h"

namespace cf {

void DevelopperMode::declare(Declare<DevelopperMode>& d) {
    d.global("isDevelopperMode", &globals::isDevelopperMode);
}

}  // namespace cf
