#pragma once

#include <cstdint>

namespace cf {

// Seeded generator (PCG32). Our own arithmetic only, so a seed gives the same run on every
// platform and compiler; the standard distributions are implementation-defined.
class Random {
public:
    explicit Random(uint64_t seed = 1);
    void seed(uint64_t seed);
    uint32_t nextU32();
    int range(int a, int b);        // a to b − 1 (upper end excluded); a >= b returns a
    float range(float a, float b);  // uniform in [a, b], both ends included; a > b gives [b, a]

    static Random& gameplay();  // patterns, modifiers, menus
    static Random& visual();    // particles and decoration only, so visuals never change a run
    static void seedAll(uint64_t seed);

private:
    uint64_t state_ = 0;
};

}  // namespace cf
