#pragma once
// Field traits for the working references behaviours keep (a sibling behaviour, a routine, a
// rectangle). Code sets them, the dump shows them; data never does.

#include <type_traits>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace cf {

template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
    static void load(const Json&, T*&, LoadContext&) { throw FieldError("is set by code"); }
    static Json save(T* const& v) {
        if (!v) return nullptr;
        Json j = referenceToJson(&v->gameObject());
        // Qualified: a behaviour may have a tuning field of its own named `type`.
        j["component"] = v->Behaviour::type().name;
        return j;
    }
    static void copy(T*& dst, T* const&, const CopyContext&) { dst = nullptr; }
};

template <>
struct FieldTraits<Routine> {
    static void load(const Json&, Routine&, LoadContext&) { throw FieldError("is set by code"); }
    static Json save(const Routine& r) {
        if (!r.valid()) return nullptr;
        switch (r.state()) {
            case Routine::State::Fresh:
                return "fresh";
            case Routine::State::Running:
                return "running";
            case Routine::State::Waiting:
                return "waiting";
            case Routine::State::Stopped:
                return "stopped";
            case Routine::State::Done:
                return "done";
        }
        return nullptr;
    }
    static void copy(Routine&, const Routine&, const CopyContext&) {}
};

// The dump shows a rectangle as its size.
template <>
struct FieldTraits<RectTransform*> {
    static void load(const Json&, RectTransform*&, LoadContext&) {
        throw FieldError("is set by code");
    }
    static Json save(RectTransform* const& v) {
        return v ? Json::array({v->sizeDelta.x, v->sizeDelta.y}) : Json(nullptr);
    }
    static void copy(RectTransform*& dst, RectTransform* const&, const CopyContext&) {
        dst = nullptr;
    }
};

}  // namespace cf
