#pragma once
// The game in a web page's canvas (the browser build): the same scenes and drawing as the window,
// driven by the page's animation frames. The canvas fills the page; the game's 9:16 picture is
// letterboxed in it at the screen's own pixel density.

#include "app/command_line.h"

namespace cf {

// Starts the game and hands the main loop to the browser; returns only when it cannot start
// (then with 2, the reason printed).
int runBrowser(const RunOptions& options);

}  // namespace cf
