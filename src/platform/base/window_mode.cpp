/*
 * Holds one unowned pointer to the window service, null until provided.
 */
#include "platform/base/window_mode.h"

namespace cf {

namespace {
WindowMode* g_service = nullptr;
}  // namespace

void provideWindowMode(WindowMode* service) { g_service = service; }
WindowMode* windowMode() { return g_service; }

}  // namespace cf
