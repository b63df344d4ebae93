#pragma once
// The per-type storage of behaviours and the description a type is registered with.
//
// Each registered type gets a TypeStore: instances live in chunks with stable addresses, and the
// per-frame reactions run over a chunk in creation order calling the type's own member function
// directly.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/fields.h"

namespace cf {

// Instances per chunk of a type's storage, and rows per chunk of its dense columns.
inline constexpr size_t kStoreChunk = 1024;

class TypeStoreBase {
public:
    virtual ~TypeStoreBase() = default;
    virtual Behaviour* create() = 0;
    // At least `more` instances find room without a heap allocation.
    virtual void reserve(size_t more) = 0;
    virtual void release(Behaviour* b) = 0;
    // Whether the instance in that slot gets the per-frame reactions.
    virtual void setRunnable(uint32_t slot, bool runnable) = 0;
    virtual void fixedUpdateAll() = 0;
    virtual void updateAll() = 0;
    virtual void lateUpdateAll() = 0;
    virtual size_t liveCount() const = 0;
    virtual bool hasFixedUpdate() const = 0;
    virtual bool hasUpdate() const = 0;
    virtual bool hasLateUpdate() const = 0;
};

struct TypeInfo {
    std::string name;
    size_t index = 0;
    std::vector<FieldDesc> fields;
    std::map<std::string, MethodDesc, std::less<>> methods;
    std::map<std::string, std::function<Routine(Behaviour&)>, std::less<>> routines;
    std::function<void(const Behaviour&, Validator&)> validate;
    // Rules that a shared base adds for every type built on it (see Declare::check); `validate`
    // runs them after the type's own checks.
    using Check = void (*)(const Behaviour&, Validator&);
    std::vector<Check> checks;
    std::function<std::unique_ptr<TypeStoreBase>()> makeStore;

    const FieldDesc* field(std::string_view n) const;
};

// A type may keep its hottest per-instance state in dense columns beside its instances:
// `T::Columns` holds kStoreChunk rows of each column, one per slot of a chunk, and the store
// hands each new instance its chunk's columns and row (`attachColumns`). Such a type may also
// step a whole chunk at once (`static void fixedUpdateChunk(StoreChunk<T>&)`) instead of one
// `fixedUpdate` per instance: a pass over a few columns reads far less memory than a pass over
// whole instances.
template <class T>
concept HasColumns = requires {
    typename T::Columns;
};

template <class T>
struct ColumnsOf {
    struct None {};
    using type = None;
};
template <HasColumns T>
struct ColumnsOf<T> {
    using type = typename T::Columns;
};

template <class T>
class StoreChunk {
public:
    StoreChunk(typename ColumnsOf<T>::type& columns, const bool* live, const uint8_t* runnable,
               size_t used, std::byte* storage)
        : columns(columns), live(live), runnable(runnable), used(used), storage_(storage) {}
    typename ColumnsOf<T>::type& columns;
    const bool* live;         // true where the slot holds an instance
    const uint8_t* runnable;  // 1 where the slot's instance gets the per-frame reactions
    size_t used;              // slots in use (live or not) from the start of the chunk
    T& at(size_t slot) const {
        return *std::launder(reinterpret_cast<T*>(storage_ + sizeof(T) * slot));
    }

private:
    std::byte* storage_;
};

template <class T>
class TypeStore final : public TypeStoreBase {
    static constexpr size_t kChunk = kStoreChunk;
    struct Chunk {
        alignas(T) std::byte storage[sizeof(T) * kChunk];
        bool live[kChunk] = {};
        uint8_t runnable[kChunk] = {};
        [[no_unique_address]] typename ColumnsOf<T>::type columns{};
        size_t used = 0;
        T* at(size_t i) { return std::launder(reinterpret_cast<T*>(storage + sizeof(T) * i)); }
    };

public:
    explicit TypeStore(const TypeInfo& info) : info_(info) {}
    ~TypeStore() override {
        for (auto& c : chunks_) {
            for (size_t i = 0; i < c->used; ++i) {
                if (c->live[i]) c->at(i)->~T();
            }
        }
    }

    Behaviour* create() override {
        if (chunks_.empty() || chunks_.back()->used == kChunk) {
            if (ready_.empty()) {
                chunks_.push_back(std::make_unique<Chunk>());
            } else {
                chunks_.push_back(std::move(ready_.back()));
                ready_.pop_back();
            }
        }
        Chunk& c = *chunks_.back();
        size_t i = c.used++;
        T* t = new (c.storage + sizeof(T) * i) T();
        c.live[i] = true;
        t->type_ = &info_;
        t->storeSlot_ = static_cast<uint32_t>((chunks_.size() - 1) * kChunk + i);
        if constexpr (HasColumns<T>) t->attachColumns(c.columns, i);
        ++live_;
        return t;
    }

    void reserve(size_t more) override {
        size_t spare =
            ready_.size() * kChunk + (chunks_.empty() ? 0 : kChunk - chunks_.back()->used);
        for (; spare < more; spare += kChunk) ready_.push_back(std::make_unique<Chunk>());
        chunks_.reserve(chunks_.size() + ready_.size());
    }

    void release(Behaviour* b) override {
        size_t slot = b->storeSlot_;
        Chunk& c = *chunks_[slot / kChunk];
        size_t i = slot % kChunk;
        assert(c.live[i] && c.at(i) == static_cast<T*>(b));
        c.at(i)->~T();
        c.live[i] = false;
        c.runnable[i] = 0;
        --live_;
        trim();
    }

    void setRunnable(uint32_t slot, bool runnable) override {
        chunks_[slot / kChunk]->runnable[slot % kChunk] = runnable ? 1 : 0;
    }

    void fixedUpdateAll() override {
        if constexpr (requires(StoreChunk<T> & chunk) { T::fixedUpdateChunk(chunk); }) {
            // Chunks made during the pass hold only instances that have not started.
            const size_t chunks = chunks_.size();
            for (size_t ci = 0; ci < chunks && ci < chunks_.size(); ++ci) {
                Chunk& c = *chunks_[ci];
                StoreChunk<T> view(c.columns, c.live, c.runnable, c.used, c.storage);
                T::fixedUpdateChunk(view);
            }
        } else if constexpr (requires(T & t) { t.fixedUpdate(); }) {
            forEachRunnable([](T& t) { t.fixedUpdate(); });
        }
    }
    void updateAll() override {
        if constexpr (requires(T & t) { t.update(); }) forEachRunnable([](T& t) { t.update(); });
    }
    void lateUpdateAll() override {
        if constexpr (requires(T & t) { t.lateUpdate(); })
            forEachRunnable([](T& t) { t.lateUpdate(); });
    }
    bool hasFixedUpdate() const override {
        return requires(T & t) { t.fixedUpdate(); }
        || requires(StoreChunk<T> & chunk) { T::fixedUpdateChunk(chunk); };
    }
    bool hasUpdate() const override {
        return requires(T & t) { t.update(); };
    }
    bool hasLateUpdate() const override {
        return requires(T & t) { t.lateUpdate(); };
    }
    size_t liveCount() const override { return live_; }

    // Every live instance (templates and inactive ones included) in creation order.
    template <class F>
    void forEachLive(F&& f) {
        for (size_t ci = 0; ci < chunks_.size(); ++ci) {
            Chunk* c = chunks_[ci].get();
            size_t used = c->used;
            for (size_t i = 0; i < used; ++i) {
                if (c->live[i]) f(*c->at(i));
            }
        }
    }

private:
    // Instances made during the pass are not started yet, so they are skipped anyway; the bound
    // is read per chunk so that chunk growth during the pass is safe.
    template <class F>
    void forEachRunnable(F&& f) {
        for (size_t ci = 0; ci < chunks_.size(); ++ci) {
            Chunk* c = chunks_[ci].get();
            size_t used = c->used;
            for (size_t i = 0; i < used; ++i) {
                if (c->runnable[i]) f(*c->at(i));
            }
        }
    }

    // Slots are not reused while later ones live, so the loops keep creation order; trailing
    // dead slots and empty chunks are given back.
    void trim() {
        while (!chunks_.empty()) {
            Chunk& c = *chunks_.back();
            while (c.used > 0 && !c.live[c.used - 1]) --c.used;
            if (c.used > 0) break;
            chunks_.pop_back();
        }
    }

    const TypeInfo& info_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<std::unique_ptr<Chunk>> ready_;  // made ahead, never used yet
    size_t live_ = 0;
};

}  // namespace cf
