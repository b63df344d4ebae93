#pragma once

namespace cf {

// Registers the engine's own component types; the game registers its behaviours after these.
void registerEngineTypes();

}  // namespace cf
