#pragma once

#include "app/command_line.h"

namespace cf {

// Opens the "Curvefire" window (500 × 888, resizable, the 9:16 picture letterboxed) and runs the
// game until it is closed. Without a display it says so and runs headless instead. Returns the
// process exit code.
int runWindow(const RunOptions& options);

}  // namespace cf
