/*
 * Turns the command line into options and hands them to the headless, window or browser runner,
 * whose result is the exit code. Bad usage prints the message and help to the error stream and
 * returns 2.
 */
#include <iostream>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/replay.h"
#include "app/window_runner.h"

#ifdef __EMSCRIPTEN__
#include "app/browser_runner.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for before parsing, so help and version work even beside arguments the parser would
    // refuse; whichever comes first wins.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << cf::usageText();
            return 0;
        }
        if (a == "--version") {
            std::cout << "curvefire " CURVEFIRE_VERSION "\n";
            return 0;
        }
    }
    cf::RunOptions options;
    try {
        options = cf::parseCommandLine(args);
    } catch (const cf::UsageError& e) {
        std::cerr << "curvefire: " << e.what() << "\n\n" << cf::usageText();
        return 2;
    }
    if (options.version) {
        std::cout << "curvefire " << cf::gameVersion() << '\n';
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The page is the window: the game in its canvas, or a headless command line (a test's).
    return options.headless ? cf::runHeadless(options) : cf::runBrowser(options);
#else
    return options.headless ? cf::runHeadless(options) : cf::runWindow(options);
#endif
}
