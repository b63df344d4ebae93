/*
 * Forwards each call to whichever engine Engine::current() returns at that moment. No time is
 * stored here, so the values read and the scale set by setTimeScale belong to that same engine.
 */
#include "platform/core/time.h"

#include "platform/core/engine.h"

namespace cf {

float Time::deltaTime() { return Engine::current().deltaTime(); }
float Time::unscaledDeltaTime() { return Engine::current().unscaledDeltaTime(); }
double Time::time() { return Engine::current().time(); }
double Time::unscaledTime() { return Engine::current().unscaledTime(); }
double Time::realtimeSinceStartup() { return Engine::current().realtimeSinceStartup(); }
float Time::timeScale() { return Engine::current().timeScale(); }
void Time::setTimeScale(float scale) { Engine::current().setTimeScale(scale); }
uint64_t Time::frameCount() { return Engine::current().frameCount(); }
uint64_t Time::fixedSteps() { return Engine::current().fixedSteps(); }

}  // namespace cf
