#include "platform/base/persistence.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cf {

void persistWrites() {
#ifdef __EMSCRIPTEN__
    // The page's function (web/game.js) queues the copy; a page without one keeps nothing.
    EM_ASM({
        if (Module.persistWrites) Module.persistWrites();
    });
#endif
}

}  // namespace cf
