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
    // Chunks of instance memory the store holds, in use or free to take.
    virtual size_t chunksHeld() const = 0;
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

// Chunks hold the instances; `order_` lists the chunks in use in the order they were taken, so the
// passes visit instances in creation order. A slot is reused only where that order survives: the
// trailing dead slots of the last chunk, and whole chunks once every instance in them is gone
// (such a chunk goes to the back of the order). Restarting a stage builds the new scene above the
// old one before the old one goes, so without the chunks coming back each restart would hold the
// memory of one more scene.
template <class T>
class TypeStore final : public TypeStoreBase {
    static constexpr size_t kChunk = kStoreChunk;
    struct Chunk {
        alignas(T) std::byte storage[sizeof(T) * kChunk];
        bool live[kChunk] = {};
        uint8_t runnable[kChunk] = {};
        [[no_unique_address]] typename ColumnsOf<T>::type columns{};
        size_t used = 0;
        size_t liveCount = 0;
        uint32_t index = 0;  // in chunks_
        bool fresh = true;   // no instance made in it yet
        T* at(size_t i) { return std::launder(reinterpret_cast<T*>(storage + sizeof(T) * i)); }
    };

public:
    explicit TypeStore(const TypeInfo& info) : info_(info) {}
    ~TypeStore() override {
        for (uint32_t ci : order_) {
            Chunk& c = *chunks_[ci];
            for (size_t i = 0; i < c.used; ++i) {
                if (c.live[i]) c.at(i)->~T();
            }
        }
    }

    Behaviour* create() override {
        if (order_.empty() || tail().used == kChunk) order_.push_back(takeChunk());
        Chunk& c = tail();
        c.fresh = false;
        size_t i = c.used++;
        T* t = new (c.storage + sizeof(T) * i) T();
        c.live[i] = true;
        ++c.liveCount;
        t->type_ = &info_;
        t->storeSlot_ = static_cast<uint32_t>(c.index * kChunk + i);
        if constexpr (HasColumns<T>) t->attachColumns(c.columns, i);
        ++live_;
        return t;
    }

    void reserve(size_t more) override {
        size_t room = spare_.size() * kChunk + (order_.empty() ? 0 : kChunk - tail().used);
        for (; room < more; room += kChunk) spare_.push_back(newChunk());
        order_.reserve(order_.size() + spare_.size());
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
        if (--c.liveCount == 0) ++emptyInOrder_;
        trim();
    }

    void setRunnable(uint32_t slot, bool runnable) override {
        chunks_[slot / kChunk]->runnable[slot % kChunk] = runnable ? 1 : 0;
    }

    void fixedUpdateAll() override {
        if constexpr (requires(StoreChunk<T> & chunk) { T::fixedUpdateChunk(chunk); }) {
            Pass pass(*this);
            // Chunks taken during the pass hold only instances that have not started.
            const size_t chunks = order_.size();
            for (size_t k = 0; k < chunks && k < order_.size(); ++k) {
                Chunk& c = *chunks_[order_[k]];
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
    size_t chunksHeld() const override { return chunks_.size(); }

    // Every live instance (templates and inactive ones included) in creation order.
    template <class F>
    void forEachLive(F&& f) {
        Pass pass(*this);
        for (size_t k = 0; k < order_.size(); ++k) {
            Chunk* c = chunks_[order_[k]].get();
            size_t used = c->used;
            for (size_t i = 0; i < used; ++i) {
                if (c->live[i]) f(*c->at(i));
            }
        }
    }

private:
    // While a pass runs, the chunks keep their places in the order (a chunk emptied by the pass
    // is taken back afterwards).
    struct Pass {
        explicit Pass(TypeStore& s) : store(s) { ++store.passes_; }
        ~Pass() { --store.passes_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        TypeStore& store;
    };

    Chunk& tail() { return *chunks_[order_.back()]; }
    const Chunk& tail() const { return *chunks_[order_.back()]; }

    // Instances made during the pass are not started yet, so they are skipped anyway; the bound
    // is read per chunk so that chunk growth during the pass is safe.
    template <class F>
    void forEachRunnable(F&& f) {
        Pass pass(*this);
        for (size_t k = 0; k < order_.size(); ++k) {
            Chunk* c = chunks_[order_[k]].get();
            size_t used = c->used;
            for (size_t i = 0; i < used; ++i) {
                if (c->runnable[i]) f(*c->at(i));
            }
        }
    }

    uint32_t newChunk() {
        const auto index = static_cast<uint32_t>(chunks_.size());
        chunks_.push_back(std::make_unique<Chunk>());
        chunks_.back()->index = index;
        // Room for every chunk to come back, so that taking them back never allocates.
        spare_.reserve(chunks_.size());
        return index;
    }

    // The next chunk for the back of the order: an emptied one, else one made ahead, else new.
    uint32_t takeChunk() {
        if (emptyInOrder_ > 0 && passes_ == 0) {
            std::erase_if(order_, [&](uint32_t ci) {
                Chunk& c = *chunks_[ci];
                if (c.liveCount > 0) return false;
                spare_.push_back(ci);
                return true;
            });
            emptyInOrder_ = 0;
        }
        if (spare_.empty()) return newChunk();
        const uint32_t ci = spare_.back();
        spare_.pop_back();
        renew(*chunks_[ci]);
        return ci;
    }

    // A chunk that comes back starts as a new one would: its columns and counts afresh.
    static void renew(Chunk& c) {
        if (c.fresh) return;
        const uint32_t index = c.index;
        c.~Chunk();
        new (&c) Chunk;
        c.index = index;
    }

    // The last chunk's trailing dead slots are reused at once; a last chunk left empty leaves
    // the order, and so on back.
    void trim() {
        while (!order_.empty()) {
            Chunk& c = tail();
            while (c.used > 0 && !c.live[c.used - 1]) --c.used;
            if (c.liveCount > 0) break;
            --emptyInOrder_;
            spare_.push_back(order_.back());
            order_.pop_back();
        }
    }

    const TypeInfo& info_;
    std::vector<std::unique_ptr<Chunk>> chunks_;  // every chunk made, by index
    std::vector<uint32_t> order_;                 // the chunks in use, oldest first
    std::vector<uint32_t> spare_;                 // chunks free to take, all slots dead
    size_t emptyInOrder_ = 0;                     // chunks in order_ with no live instance
    size_t live_ = 0;
    int passes_ = 0;
};

}  // namespace cf
