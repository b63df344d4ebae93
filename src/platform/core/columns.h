#pragma once
// Views of one instance's entries in its type's dense columns (see TypeStore): floats that lie
// `stride` apart. They read and write like the arrays and vectors they stand for, and load, copy
// and dump as those do. An instance is never copied, so neither is a view.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/core/fields.h"
#include "platform/base/math.h"

namespace cf {

template <size_t N>
class ColumnFloats {
public:
    ColumnFloats() = default;
    ColumnFloats(const ColumnFloats&) = delete;
    ColumnFloats& operator=(const ColumnFloats&) = delete;

    void attach(float* first, uint32_t stride) {
        first_ = first;
        stride_ = stride;
    }
    float& operator[](size_t i) const {
        assert(i < N && first_);
        return first_[i * stride_];
    }
    std::array<float, N> values() const {
        std::array<float, N> out;
        for (size_t i = 0; i < N; ++i) out[i] = (*this)[i];
        return out;
    }
    ColumnFloats& operator=(const std::array<float, N>& values) {
        for (size_t i = 0; i < N; ++i) (*this)[i] = values[i];
        return *this;
    }

private:
    float* first_ = nullptr;
    uint32_t stride_ = 0;
};

// A Vec2 in two column entries. Every write also raises a flag shared by its chunk, so that a
// summary of the column kept for the whole chunk is known to need working out again.
class ColumnVec2 {
public:
    ColumnVec2() = default;
    ColumnVec2(const ColumnVec2&) = delete;
    ColumnVec2& operator=(const ColumnVec2&) = delete;

    void attach(float* first, uint32_t stride, bool* changed) {
        first_ = first;
        stride_ = stride;
        changed_ = changed;
    }
    Vec2 get() const {
        assert(first_);
        return {first_[0], first_[stride_]};
    }
    operator Vec2() const { return get(); }
    ColumnVec2& operator=(const Vec2& v) {
        assert(first_ && changed_);
        first_[0] = v.x;
        first_[stride_] = v.y;
        *changed_ = true;
        return *this;
    }

private:
    float* first_ = nullptr;
    uint32_t stride_ = 0;
    bool* changed_ = nullptr;
};

template <size_t N>
struct FieldTraits<ColumnFloats<N>> {
    using Values = std::array<float, N>;
    static void load(const Json& j, ColumnFloats<N>& v, LoadContext& ctx) {
        Values values = v.values();
        FieldTraits<Values>::load(j, values, ctx);
        v = values;
    }
    static Json save(const ColumnFloats<N>& v) { return FieldTraits<Values>::save(v.values()); }
    static void copy(ColumnFloats<N>& dst, const ColumnFloats<N>& src, const CopyContext&) {
        dst = src.values();
    }
};

template <>
struct FieldTraits<ColumnVec2> {
    static void load(const Json& j, ColumnVec2& v, LoadContext& ctx) {
        Vec2 value = v.get();
        FieldTraits<Vec2>::load(j, value, ctx);
        v = value;
    }
    static Json save(const ColumnVec2& v) { return FieldTraits<Vec2>::save(v.get()); }
    static void copy(ColumnVec2& dst, const ColumnVec2& src, const CopyContext&) {
        dst = src.get();
    }
};

}  // namespace cf
