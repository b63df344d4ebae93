/*
 * Holds the one registry, built on first use, and looks types up by name with a linear scan; an
 * unknown name gives null.
 */
#include "platform/core/type_registry.h"

namespace cf {

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (const auto& t : types_) {
        if (t->name == name) return t.get();
    }
    return nullptr;
}

TypeInfo* TypeRegistry::findMutable(std::string_view name) {
    for (auto& t : types_) {
        if (t->name == name) return t.get();
    }
    return nullptr;
}

}  // namespace cf
