#include "menus/developer.h"

#include "platform/core/type_registry.h"

namespace cf {

void DevelopperMode::declare(Declare<DevelopperMode>& d) {
    d.global("isDevelopperMode", &DevelopperMode::isDevelopperMode);
}

}  // namespace cf
