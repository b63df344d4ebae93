#pragma once

namespace cf {

// Registers every behaviour type, engine ones first; the order is the order in which the
// per-frame reactions of the types run.
void registerAllTypes();

}  // namespace cf
