/*
 * Finds a type's field description by exact name, null when absent.
 */
#include "platform/core/type_store.h"

namespace cf {

const FieldDesc* TypeInfo::field(std::string_view n) const {
    for (const FieldDesc& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

}  // namespace cf
