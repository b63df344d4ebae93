/*
 * Looks up registered behaviour types by name and reports numeric fields that lie outside their
 * bounds.
 */
#include "platform/core/type_registry.h"

#include <cstdio>

namespace cf {

std::string boundText(double value) {
    // The longest results, such as -1.23456789e-308, take 16 characters and fit.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void checkBounds(const std::vector<FieldDesc>& fields, const Behaviour& b, Validator& v) {
    for (const FieldDesc& f : fields) {
        if (!f.number) continue;
        const double value = f.number(b);
        // Both ends are allowed. NaN fails both comparisons and so is reported.
        if (value >= f.bounds.min && value <= f.bounds.max) continue;
        v.error(f.name, "must lie in " + boundText(f.bounds.min) + " to " +
                            boundText(f.bounds.max) + ", not " + boundText(value));
    }
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

// Null when the name is unknown. The pointer stays valid as more types register, since each
// TypeInfo has its own allocation.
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
