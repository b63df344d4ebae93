#pragma once
// The player's two coefficients, process-wide for the whole run and never stored. The patterns
// that read them take their copy when they start.

namespace cf {

class Keisu {
public:
    // Both kept in 1 to 10 by whoever writes them, so B can divide.
    static inline int KeisuA = 2;
    static inline int KeisuB = 5;

    // Lists them with the other process-wide variables (dump, test reset).
    static void declareGlobals();
};

}  // namespace cf
