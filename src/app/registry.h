#pragma once

namespace cf {

// Registers every behaviour type, engine ones first; the order is the order in which the
// per-frame reactions of the types run (the orders that matter: tests/app/test_frame_order.cpp).
void registerAllTypes();

}  // namespace cf
