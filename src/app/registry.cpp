#include "app/registry.h"

#include "platform/camera.h"

namespace cf {

void registerAllTypes() { registerEngineTypes(); }

}  // namespace cf
