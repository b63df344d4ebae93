#pragma once
// Field declarations: each behaviour type lists its fields once (name and member, in declaration
// order), and loading, copying, dumping and validation all work from that list.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object_memory.h"

namespace cf {

class Behaviour;
class GameObject;
using Json = nlohmann::json;

// A problem with one value; the loader adds the file, object path and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bound call from data: the named operation of a behaviour on an object, with an optional
// integer argument ({"object": PATH, "call": "Class.Method", "arg": N}).
struct Binding {
    GameObject* object = nullptr;
    std::string call;
    std::optional<int> arg;
    void invoke() const { invoke(object, call, arg); }
    // The same without making a Binding (which would copy the name).
    static void invoke(GameObject* object, std::string_view call, std::optional<int> arg);
};

// A picture in the atlas, by name ({"sprite": "rose_2"}).
struct SpriteRef {
    PooledString name;  // pooled: a copy of a template takes its pictures' names
    bool empty() const { return name.empty(); }
    bool operator==(const SpriteRef&) const = default;
};

// What loading needs from the loader: templates by name or inline, and object paths that are
// resolved once the whole scene exists.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual GameObject* prefab(const Json& reference) = 0;
    virtual void deferObject(GameObject** slot, const std::string& path) = 0;
    virtual void deferBinding(Binding* binding, const std::string& path) = 0;
    // Whether the atlas has a picture of that name (every name passes when none was given).
    virtual bool knowsSprite(const std::string&) const { return true; }
};

// Copying a template: references into the copied subtree point at the copies. The engine fills
// `copies` (original, copy) and sorts it by original before any field is copied.
struct CopyContext {
    std::vector<std::pair<const GameObject*, GameObject*>> copies;
    GameObject* remap(GameObject* object) const {
        auto it = std::lower_bound(copies.begin(), copies.end(), object,
                                   [](const auto& entry, const GameObject* o) {
                                       return std::less<const GameObject*>()(entry.first, o);
                                   });
        return it != copies.end() && it->first == object ? it->second : object;
    }
};

// How the dump names references.
Json referenceToJson(const GameObject* object);

template <class V, class Enable = void>
struct FieldTraits;

inline constexpr size_t kMaxListLength = 4096;

template <class V>
struct PlainTraits {
    static void copy(V& dst, const V& src, const CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<bool> : PlainTraits<bool> {
    static void load(const Json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
    static Json save(const bool& v) { return v; }
};

template <>
struct FieldTraits<int> : PlainTraits<int> {
    static void load(const Json& j, int& v, LoadContext&) {
        if (!j.is_number_integer()) throw FieldError("expected an integer");
        // Read unsigned literals as such: above INT64_MAX they would wrap to small values.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > INT32_MAX
                                   : j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX) {
            throw FieldError("integer out of range");
        }
        v = j.get<int>();
    }
    static Json save(const int& v) { return v; }
};

// A number that a float holds; the parser has already refused what a double cannot.
inline float loadFloat(const Json& j, const char* what) {
    if (!j.is_number()) throw FieldError(std::string("expected ") + what);
    const double d = j.get<double>();
    if (!(d >= -FLT_MAX && d <= FLT_MAX)) throw FieldError("number out of range for a float");
    return static_cast<float>(d);
}

template <>
struct FieldTraits<float> : PlainTraits<float> {
    static void load(const Json& j, float& v, LoadContext&) { v = loadFloat(j, "a number"); }
    static Json save(const float& v) { return v; }
};

template <>
struct FieldTraits<std::string> : PlainTraits<std::string> {
    static void load(const Json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a string");
        v = j.get<std::string>();
    }
    static Json save(const std::string& v) { return v; }
};

// For text that copies of a template carry: copying a long one then takes no heap memory.
template <>
struct FieldTraits<PooledString> : PlainTraits<PooledString> {
    static void load(const Json& j, PooledString& v, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a string");
        const auto& text = j.get_ref<const std::string&>();
        v.assign(text.data(), text.size());
    }
    static Json save(const PooledString& v) { return std::string_view(v); }
};

template <int N>
void loadFloats(const Json& j, float* out, const char* what) {
    if (!j.is_array() || j.size() != N) throw FieldError(std::string("expected ") + what);
    for (int i = 0; i < N; ++i) out[i] = loadFloat(j[i], what);
}

template <>
struct FieldTraits<Vec2> : PlainTraits<Vec2> {
    static void load(const Json& j, Vec2& v, LoadContext&) { loadFloats<2>(j, &v.x, "[x, y]"); }
    static Json save(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldTraits<Vec3> : PlainTraits<Vec3> {
    static void load(const Json& j, Vec3& v, LoadContext&) {
        if (j.is_array() && j.size() == 2) {
            loadFloats<2>(j, &v.x, "[x, y] or [x, y, z]");
            v.z = 0;
            return;
        }
        loadFloats<3>(j, &v.x, "[x, y] or [x, y, z]");
    }
    static Json save(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

// A rotation is written as scenes write one: z degrees, or [x, y, z] Euler degrees.
template <>
struct FieldTraits<Quat> : PlainTraits<Quat> {
    static void load(const Json& j, Quat& v, LoadContext&) {
        if (j.is_number()) {
            v = quatFromZ(j.get<float>());
            return;
        }
        Vec3 e;
        loadFloats<3>(j, &e.x, "z degrees or [x, y, z] degrees");
        v = quatFromEuler(e);
    }
    static Json save(const Quat& v) {
        const Vec3 e = eulerAngles(v);
        return Json::array({e.x, e.y, e.z});
    }
};

template <>
struct FieldTraits<Color> : PlainTraits<Color> {
    static void load(const Json& j, Color& v, LoadContext&) {
        if (j.is_array() && j.size() == 3) {
            loadFloats<3>(j, &v.r, "[r, g, b] or [r, g, b, a]");
            v.a = 1;
            return;
        }
        loadFloats<4>(j, &v.r, "[r, g, b] or [r, g, b, a]");
    }
    static Json save(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <>
struct FieldTraits<SpriteRef> : PlainTraits<SpriteRef> {
    static void load(const Json& j, SpriteRef& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.name.clear();
            return;
        }
        if (!j.is_object() || !j.contains("sprite") || !j["sprite"].is_string() || j.size() != 1) {
            throw FieldError("expected {\"sprite\": NAME}");
        }
        const std::string name = j["sprite"].get<std::string>();
        // Caught here, not by a sprite that silently draws nothing.
        if (!ctx.knowsSprite(name)) throw FieldError("no picture \"" + name + "\" in the atlas");
        v.name = name;
    }
    static Json save(const SpriteRef& v) {
        return v.name.empty() ? Json(nullptr) : Json{{"sprite", std::string(v.name)}};
    }
};

template <>
struct FieldTraits<GameObject*> {
    static void load(const Json& j, GameObject*& v, LoadContext& ctx) {
        v = nullptr;
        if (j.is_null()) return;
        if (j.is_object() && j.size() == 1 && j.contains("prefab")) {
            v = ctx.prefab(j["prefab"]);
        } else if (j.is_object() && j.size() == 1 && j.contains("object") &&
                   j["object"].is_string()) {
            ctx.deferObject(&v, j["object"].get<std::string>());
        } else {
            throw FieldError("expected {\"prefab\": NAME or OBJECT} or {\"object\": PATH} or null");
        }
    }
    static Json save(GameObject* const& v) { return referenceToJson(v); }
    static void copy(GameObject*& dst, GameObject* const& src, const CopyContext& ctx) {
        dst = ctx.remap(src);
    }
};

template <>
struct FieldTraits<Binding> {
    static void load(const Json& j, Binding& v, LoadContext& ctx);
    static Json save(const Binding& v);
    static void copy(Binding& dst, const Binding& src, const CopyContext& ctx) {
        dst = src;
        dst.object = ctx.remap(src.object);
    }
};

template <class E, class A>
struct FieldTraits<std::vector<E, A>> {
    static void load(const Json& j, std::vector<E, A>& v, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array");
        // Every copy of a template carries its lists: forty times our longest.
        if (j.size() > kMaxListLength) {
            throw FieldError("more than " + std::to_string(kMaxListLength) + " entries");
        }
        v.clear();
        v.resize(j.size());  // sized first: deferred references keep pointers into it
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldTraits<E>::load(j[i], v[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
    static Json save(const std::vector<E, A>& v) {
        Json out = Json::array();
        for (const E& e : v) out.push_back(FieldTraits<E>::save(e));
        return out;
    }
    static void copy(std::vector<E, A>& dst, const std::vector<E, A>& src, const CopyContext& ctx) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldTraits<E>::copy(dst[i], src[i], ctx);
    }
};

template <class E, size_t N>
struct FieldTraits<std::array<E, N>> {
    static void load(const Json& j, std::array<E, N>& v, LoadContext& ctx) {
        if (!j.is_array() || j.size() != N) {
            throw FieldError("expected an array of " + std::to_string(N));
        }
        for (size_t i = 0; i < N; ++i) FieldTraits<E>::load(j[i], v[i], ctx);
    }
    static Json save(const std::array<E, N>& v) {
        Json out = Json::array();
        for (const E& e : v) out.push_back(FieldTraits<E>::save(e));
        return out;
    }
    static void copy(std::array<E, N>& dst, const std::array<E, N>& src, const CopyContext& ctx) {
        for (size_t i = 0; i < N; ++i) FieldTraits<E>::copy(dst[i], src[i], ctx);
    }
};

// Collects a behaviour's own constraint failures, field by field.
class Validator {
public:
    void error(std::string field, std::string_view message) {
        errors_.push_back({std::move(field), std::string(message)});
    }
    struct Problem {
        std::string field;
        std::string message;
    };
    const std::vector<Problem>& problems() const { return errors_; }

private:
    std::vector<Problem> errors_;
};

// The range a numeric tuning field may take, checked at load before its type's other rules.
// Every int and float field declares one beside its declaration, from what the value means:
// the ranges below for the common meanings, or one of its own where a value multiplies work or
// memory (a count, a rate, a width).
struct Bounds {
    double min;
    double max;
};

namespace tuning {

// The world a camera shows is 10 units tall and 5.6 across (orthographic size 5 on the
// 500 × 888 screen). A place or an offset lies within twice that of the middle; a length, a
// radius or a hit size is at most twice the height; a line is at most the screen's width.
inline constexpr Bounds kPlace{-20, 20};
inline constexpr Bounds kLength{0, 20};
inline constexpr Bounds kLineWidth{0, 6};
// A part of a whole: an opacity, a volume, a filter's strength.
inline constexpr Bounds kFraction{0, 1};
// A duration in seconds: no scene waits a minute for anything.
inline constexpr Bounds kSeconds{0, 60};
// A factor on a picture's size: twenty times covers the screen with any picture of ours.
inline constexpr Bounds kScale{0, 20};
// An angle or a turn in degrees, either way round.
inline constexpr Bounds kAngle{-360, 360};
// A place in the drawing order: far more layers than any scene has.
inline constexpr Bounds kDrawOrder{-10000, 10000};
// Letters in pixels of the 888-pixel-tall screen: nearly half of it (the text caches keep a
// picture of every size drawn).
inline constexpr Bounds kFontPixels{1, 400};

}  // namespace tuning

struct FieldDesc {
    std::string name;
    bool loadable = true;  // false: a working field, dumped but never read from data or copied
    // Loadable int and float fields: the value as a double, and the range it may take.
    std::function<double(const Behaviour&)> number;
    bool integer = false;  // an int field: only whole numbers load
    Bounds bounds{0, 0};
    // Template slots (Declare::templateSlot): the objects the behaviour makes copies of.
    std::function<void(const Behaviour&, std::vector<const GameObject*>&)> templates;
    std::function<void(Behaviour&, const Json&, LoadContext&)> load;
    std::function<Json(const Behaviour&)> save;
    std::function<void(Behaviour&, const Behaviour&, const CopyContext&)> copy;
};

struct MethodDesc {
    bool takesInt = false;
    std::function<void(Behaviour*, int)> call;  // Behaviour* is null for static operations
    bool isStatic = false;
};

}  // namespace cf
