#pragma once
// What a behaviour type declares about itself: its fields (loaded, copied, dumped and checked
// through one line each), operations, routines and process-wide variables.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/type_store.h"

namespace cf {

// Process-wide variables that game modules own; the dump lists them and tests restore them.
class GlobalRegistry {
public:
    struct Global {
        std::string name;
        std::function<Json()> get;
        std::function<void(const Json&)> set;  // throws FieldError on a wrong value
        std::function<void()> reset;           // back to the launch value
    };
    static GlobalRegistry& instance();
    template <class V>
    void add(const std::string& name, V* variable) {
        for (const Global& g : globals_) {
            if (g.name == name) return;
        }
        V launch = *variable;
        globals_.push_back({name, [variable] { return FieldTraits<V>::save(*variable); },
                            [variable](const Json& j) {
                                struct NoRefs : LoadContext {
                                    GameObject* prefab(const Json&) override {
                                        throw FieldError("not a reference");
                                    }
                                    void deferObject(GameObject**, const std::string&) override {
                                        throw FieldError("not a reference");
                                    }
                                    void deferBinding(Binding*, const std::string&) override {
                                        throw FieldError("not a reference");
                                    }
                                } ctx;
                                FieldTraits<V>::load(j, *variable, ctx);
                            },
                            [variable, launch] { *variable = launch; }});
    }
    const Global* find(std::string_view name) const;
    const std::vector<Global>& all() const { return globals_; }
    void resetAll();

private:
    std::vector<Global> globals_;
};

// Members may belong to T or to one of its bases (a family's shared base declares its own).
template <class T>
class Declare {
public:
    explicit Declare(TypeInfo& info) : info_(info) {}

    // A number takes the range it may hold as well (see Bounds).
    template <class V, class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<V, int> &&
             !std::is_same_v<V, float>) Declare& field(const char* name, V B::*member) {
        info_.fields.push_back(describe(name, member, true));
        return *this;
    }
    template <class V, class B>
    requires(std::is_base_of_v<B, T> &&
             (std::is_same_v<V, int> || std::is_same_v<V, float>)) Declare& field(const char* name,
                                                                                  V B::*member,
                                                                                  Bounds bounds) {
        info_.fields.push_back(describe(name, member, true));
        info_.fields.back().bounds = bounds;
        return *this;
    }
    // An object, or a list of them, that the behaviour makes copies of in play (a pattern's
    // bullets, a pool's kinds). The loader refuses one that names the behaviour's own object or
    // one above it, or a template whose own slots lead back there: copies would make copies
    // without end.
    template <class V, class B>
    requires(std::is_base_of_v<B, T> &&
             (std::is_same_v<V, GameObject*> ||
              std::is_same_v<V, std::vector<GameObject*>>)) Declare& templateSlot(const char* name,
                                                                                  V B::*member) {
        info_.fields.push_back(describe(name, member, true));
        info_.fields.back().templates = [member](const Behaviour& b,
                                                 std::vector<const GameObject*>& out) {
            if constexpr (std::is_same_v<V, GameObject*>) {
                if (const GameObject* o = static_cast<const T&>(b).*member) out.push_back(o);
            } else {
                for (const GameObject* o : static_cast<const T&>(b).*member) {
                    if (o) out.push_back(o);
                }
            }
        };
        return *this;
    }
    // Dumped but never loaded or copied: values that only code sets.
    template <class V, class B>
    requires std::is_base_of_v<B, T> Declare& working(const char* name, V B::*member) {
        info_.fields.push_back(describe(name, member, false));
        return *this;
    }
    Declare& method(const char* name, void (T::*fn)()) {
        info_.methods[name] = {false, [fn](Behaviour* b, int) { (static_cast<T*>(b)->*fn)(); }};
        return *this;
    }
    Declare& method(const char* name, void (T::*fn)(int)) {
        info_.methods[name] = {true, [fn](Behaviour* b, int a) { (static_cast<T*>(b)->*fn)(a); }};
        return *this;
    }
    Declare& method(const char* name, void (*fn)()) {
        info_.methods[name] = {false, [fn](Behaviour*, int) { fn(); }, true};
        return *this;
    }
    Declare& method(const char* name, void (*fn)(int)) {
        info_.methods[name] = {true, [fn](Behaviour*, int a) { fn(a); }, true};
        return *this;
    }
    template <class B>
    requires std::is_base_of_v<B, T> Declare& routine(const char* name, Routine (B::*fn)()) {
        info_.routines[name] = [fn](Behaviour& b) { return (static_cast<T&>(b).*fn)(); };
        return *this;
    }
    // A rule of a shared base, checked with the type's own `validate` for every instance.
    Declare& check(TypeInfo::Check rule) {
        info_.checks.push_back(rule);
        return *this;
    }
    template <class V>
    Declare& global(const char* name, V* variable) {
        GlobalRegistry::instance().add(name, variable);
        return *this;
    }

private:
    template <class V, class B>
    static FieldDesc describe(const char* name, V B::*member, bool loadable) {
        FieldDesc d;
        d.name = name;
        d.loadable = loadable;
        d.save = [member](const Behaviour& b) {
            return FieldTraits<V>::save(static_cast<const T&>(b).*member);
        };
        if (loadable) {
            d.load = [member](Behaviour& b, const Json& j, LoadContext& ctx) {
                FieldTraits<V>::load(j, static_cast<T&>(b).*member, ctx);
            };
            if constexpr (std::is_same_v<V, int> || std::is_same_v<V, float>) {
                d.number = [member](const Behaviour& b) {
                    return static_cast<double>(static_cast<const T&>(b).*member);
                };
                d.integer = std::is_same_v<V, int>;
            }
            d.copy = [member](Behaviour& dst, const Behaviour& src, const CopyContext& ctx) {
                FieldTraits<V>::copy(static_cast<T&>(dst).*member,
                                     static_cast<const T&>(src).*member, ctx);
            };
        }
        return d;
    }
    TypeInfo& info_;
};

}  // namespace cf
