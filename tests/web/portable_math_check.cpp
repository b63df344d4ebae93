// The portable functions' known-answer table as a program of its own, for a build without the
// test framework (the browser's, run under Node). Prints each sweep's hash and every mismatch;
// exits 1 on any.

#include <cstdio>

#include "platform/base/portable_math_answers.h"

int main() {
    for (const cf::portable_answers::Sweep& s : cf::portable_answers::sweeps()) {
        std::printf("%-24s %016llx\n", s.name, static_cast<unsigned long long>(s.hash));
    }
    const std::vector<std::string> wrong = cf::portable_answers::mismatches();
    for (const std::string& m : wrong) std::printf("mismatch: %s\n", m.c_str());
    std::printf("%s\n", wrong.empty() ? "all known answers reproduced" : "known answers differ");
    return wrong.empty() ? 0 : 1;
}
