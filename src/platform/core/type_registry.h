#pragma once
// The registry of behaviour types. The registry's order is the order in which types run (like a
// script execution order).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/declare.h"
#include "platform/core/type_store.h"

namespace cf {

// Each numeric field of `b` against its Bounds: a problem naming each one outside them.
void checkBounds(const std::vector<FieldDesc>& fields, const Behaviour& b, Validator& v);
// "1e+06" and "0.0001" as a reader writes them.
std::string boundText(double value);

class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Registers T under its class name. A type declares its fields, operations, routines and
    // process-wide variables in `static void declare(Declare<T>&)`, and may check its data in
    // `void validate(Validator&) const`.
    template <class T>
    TypeInfo& add(const std::string& name) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        if (TypeInfo* existing = findMutable(name)) return *existing;
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->index = types_.size();
        if constexpr (requires(Declare<T> & d) { T::declare(d); }) {
            Declare<T> d(*info);
            T::declare(d);
        }
        std::function<void(const Behaviour&, Validator&)> own;
        if constexpr (requires(const T& t, Validator& v) { t.validate(v); }) {
            own = [](const Behaviour& b, Validator& v) { static_cast<const T&>(b).validate(v); };
        }
        // Every number within its bounds first: the type's own rules may compute with them.
        info->validate = [own = std::move(own), checks = info->checks, fields = &info->fields](
                             const Behaviour& b, Validator& v) {
            checkBounds(*fields, b, v);
            if (!v.problems().empty()) return;
            if (own) own(b, v);
            for (TypeInfo::Check check : checks) check(b, v);
        };
        TypeInfo* raw = info.get();
        infoOf<T>() = raw;
        info->makeStore = [raw] { return std::make_unique<TypeStore<T>>(*raw); };
        types_.push_back(std::move(info));
        return *raw;
    }

    const TypeInfo* find(std::string_view name) const;
    // The registered info of T (null until T is registered).
    template <class T>
    static TypeInfo*& infoOf() {
        static TypeInfo* info = nullptr;
        return info;
    }
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    TypeInfo* findMutable(std::string_view name);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

}  // namespace cf
