#include "app/registry.h"

#include "platform/engine_types.h"

namespace cf {

void registerAllTypes() { registerEngineTypes(); }

}  // namespace cf
