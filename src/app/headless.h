#pragma once

#include "app/command_line.h"

namespace cf {

// Runs the engine without a window at a fixed frame time. Returns the process exit code:
// 0 done, 2 bad input (a broken scene, input script or variable).
int runHeadless(const RunOptions& options);

}  // namespace cf
