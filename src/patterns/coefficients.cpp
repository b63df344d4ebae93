#include "patterns/coefficients.h"

#include "platform/core/type_registry.h"

namespace cf {

void Keisu::declareGlobals() {
    GlobalRegistry::instance().add("KeisuA", &KeisuA);
    GlobalRegistry::instance().add("KeisuB", &KeisuB);
}

}  // namespace cf
