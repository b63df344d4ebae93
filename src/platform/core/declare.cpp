/*
 * Looks up and resets registered variables in one registry, built on first use.
 */
#include "platform/core/declare.h"

namespace cf {

GlobalRegistry& GlobalRegistry::instance() {
    static GlobalRegistry registry;
    return registry;
}

const GlobalRegistry::Global* GlobalRegistry::find(std::string_view name) const {
    for (const Global& g : globals_) {
        // A later add can move this entry.
        if (g.name == name) return &g;
    }
    return nullptr;
}

void GlobalRegistry::resetAll() {
    for (Global& g : globals_) g.reset();
}

}  // namespace cf
