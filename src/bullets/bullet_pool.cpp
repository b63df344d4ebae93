/*
 * Hands out copies of template objects, reusing inactive ones before making more. Each kind has a
 * list of copies and a bit set of the free ones, and a copy's slot number is its index in both as
 * well as its watch cookie. GetObject takes the lowest free slot, or instantiates a copy when none
 * is free. Copies come back without a call to the pool: deactivating one notifies its Kind, which
 * marks the slot free. A kind must be set up with ResetPool or CreatePool before it is asked for
 * copies.
 */
#include "bullets/bullet_pool.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "platform/base/log.h"
#include "platform/base/utf8.h"
#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

namespace cf {

// --- FirstFreeSet ----------------------------------------------------------------------------

void FirstFreeSet::push(bool isFree) {
    size_t slot = size_++;
    // A new word is needed at every 64th slot. Level 0 has one bit per slot, and each level above
    // has one bit per word below, set while that word is non-zero. Slot 64 opens a second word and
    // so creates level 1; slot 4096 makes level 1 need two words and creates level 2.
    if ((slot & 63) == 0) {
        if (depth_ == 0) depth_ = 1;
        levels_[0].push_back(0);
        // Every level with more than one word gets a summary level above it.
        for (size_t level = 0; levels_[level].size() > 1; ++level) {
            size_t need = (levels_[level].size() + 63) / 64;
            if (level + 1 == depth_) {
                assert(depth_ < kMaxLevels);
                std::vector<uint64_t>& summary = levels_[depth_++];
                summary.assign(need, 0);
                // Words below may already hold free slots, so a new summary has to be filled from
                // them. One that only grows can start at 0, as the added word is still empty.
                for (size_t w = 0; w < levels_[level].size(); ++w) {
                    if (levels_[level][w]) summary[w >> 6] |= uint64_t{1} << (w & 63);
                }
            } else if (levels_[level + 1].size() < need) {
                levels_[level + 1].resize(need, 0);
            }
        }
    }
    if (isFree) set(slot, true);
}

// Capacity only: 2048 slots take 32 words at level 0 and one at level 1, where the loop stops.
void FirstFreeSet::reserve(size_t slots) {
    size_t words = (slots + 63) / 64;
    for (size_t level = 0; level < kMaxLevels; ++level) {
        levels_[level].reserve(words);
        if (words <= 1) break;
        words = (words + 63) / 64;
    }
}

void FirstFreeSet::set(size_t slot, bool isFree) {
    assert(slot < size_);
    uint64_t& word = levels_[0][slot >> 6];
    const uint64_t bit = uint64_t{1} << (slot & 63);
    // Repeating a state changes nothing, which keeps free_ an exact count.
    if (((word & bit) != 0) == isFree) return;
    const bool wasEmpty = word == 0;
    word ^= bit;
    if (isFree) {
        ++free_;
        // No word before low_ holds a free slot; first and take rely on this when they look there
        // first.
        low_ = std::min(low_, slot >> 6);
    } else {
        --free_;
    }
    if (wasEmpty != (word == 0)) summarise(slot >> 6, isFree);
}

// Carries a word's change between empty and non-empty upwards. For slot 130 the word is 2, so bit
// 2 of level 1's first word changes; the climb ends once a summary word's own emptiness stays the
// same.
void FirstFreeSet::summarise(size_t word, bool nonEmpty) {
    for (size_t level = 1; level < depth_; ++level) {
        uint64_t& summary = levels_[level][word >> 6];
        const bool wasEmpty = summary == 0;
        const uint64_t bit = uint64_t{1} << (word & 63);
        summary = nonEmpty ? summary | bit : summary & ~bit;
        if (wasEmpty == (summary == 0)) return;  // the level above does not change
        nonEmpty = summary != 0;
        word >>= 6;
    }
}

// Walks down from the top level, where the lowest set bit picks the word to read next: bit 3 of
// word 1 leads to word 67 below.
size_t FirstFreeSet::firstWord() const {
    size_t index = 0;
    for (size_t level = depth_; level-- > 1;) {
        uint64_t word = levels_[level][index];
        if (!word) return npos;
        index = index * 64 + static_cast<size_t>(std::countr_zero(word));
    }
    return depth_ == 0 || !levels_[0][index] ? npos : index;
}

size_t FirstFreeSet::first() const {
    if (free_ == 0) return npos;
    size_t w = levels_[0][low_] ? low_ : firstWord();
    return w * 64 + static_cast<size_t>(std::countr_zero(levels_[0][w]));
}

size_t FirstFreeSet::take() {
    if (free_ == 0) return npos;
    if (!levels_[0][low_]) low_ = firstWord();
    uint64_t& word = levels_[0][low_];
    const size_t slot = low_ * 64 + static_cast<size_t>(std::countr_zero(word));
    // Clears the lowest set bit, the one just turned into slot: 1100 in binary gives bit 2 and
    // leaves 1000.
    word &= word - 1;
    --free_;
    if (word == 0) summarise(low_, false);
    return slot;
}

// --- BulletPool ------------------------------------------------------------------------------

class BulletPool::Kind final : public ActiveSelfWatcher {
public:
    Kind(BulletPool& pool, size_t index) : pool_(pool), index_(index) {}
    // This is how a copy returns to the pool: whoever deactivates it, its slot becomes free.
    // Activating it from outside takes the slot, so it is not handed out twice.
    void activeSelfChanged(GameObject& object, bool active) override {
        free.set(object.watchCookie(), !active);
    }
    // A copy destroyed by someone else can never be handed out again.
    void watchedObjectFreed(GameObject& object) override {
        uint32_t slot = object.watchCookie();
        free.set(slot, false);
        // The entry is emptied, not erased, because later copies' cookies are their positions in
        // this list.
        objects[slot] = nullptr;
        auto& lists = pool_.poolBulletList;
        if (index_ < lists.size() && slot < lists[index_].size() &&
            lists[index_][slot] == &object) {
            lists[index_][slot] = nullptr;
        }
    }
    FirstFreeSet free;
    std::vector<GameObject*> objects;  // the watched copies, as poolBulletList[k] holds them
    bool full = false;                 // said once that it reached kMaxCopies

private:
    BulletPool& pool_;
    size_t index_;
};

BulletPool::BulletPool() = default;

// Detaches the copies, which may outlive the pool, from the Kinds about to be destroyed.
BulletPool::~BulletPool() {
    for (size_t k = 0; k < kinds_.size(); ++k) forgetKind(k);
}

void BulletPool::declare(Declare<BulletPool>& d) {
    d.working("poolBulletList", &BulletPool::poolBulletList)
        .working("poolObj", &BulletPool::poolObj)
        .working("syokiPosi", &BulletPool::syokiPosi);
}

// Copies of a forgotten list stay in the scene, unwatched.
void BulletPool::forgetKind(size_t k) {
    if (k >= kinds_.size() || !kinds_[k]) return;
    for (GameObject* o : kinds_[k]->objects) {
        if (o && o->activeSelfWatcher() == kinds_[k].get()) o->setActiveSelfWatcher(nullptr);
    }
    kinds_[k].reset();
}

void BulletPool::startKind(GameObject* obj, int arrayNumber) {
    assert(arrayNumber >= 0 && "kind index below 0");
    assert(static_cast<size_t>(arrayNumber) < poolObj.size() &&
           poolObj.size() == poolBulletList.size() && "size poolObj and poolBulletList first");
    auto k = static_cast<size_t>(arrayNumber);
    // Unsized in a release build: grow rather than write past the end.
    if (poolObj.size() <= k) poolObj.resize(k + 1);
    if (poolBulletList.size() <= k) poolBulletList.resize(k + 1);
    // The old Kind must let go of its copies before it is replaced below.
    forgetKind(k);
    if (kinds_.size() <= k) kinds_.resize(k + 1);
    kinds_[k] = std::make_unique<Kind>(*this, k);
    poolObj[k] = obj;
    poolBulletList[k] = {};
    // Room for the busiest stages' kinds (up to about 2,000 copies), so that a pool growing
    // by a copy in play does not also grow its lists, or the engine's storage, in that frame.
    ReserveCopies(arrayNumber, 2048);
}

void BulletPool::ReserveCopies(int arrayNumber, size_t copies) {
    auto k = static_cast<size_t>(arrayNumber);
    assert(arrayNumber >= 0 && k < kinds_.size() && kinds_[k] && "set up the kind first");
    // The argument is a total, so only the shortfall is requested: 2048 with 300 held asks for
    // 1748. The min keeps the unsigned subtraction from wrapping when more are held.
    if (poolObj[k])
        engine().reserveCopies(*poolObj[k], copies - std::min(copies, kinds_[k]->objects.size()));
    poolBulletList[k].reserve(copies);
    kinds_[k]->objects.reserve(copies);
    kinds_[k]->free.reserve(copies);
}

void BulletPool::ResetPool(GameObject* obj, int arrayNumber) { startKind(obj, arrayNumber); }

void BulletPool::CreatePool(GameObject* obj, int arrayNumber, int BulletNumber) {
    startKind(obj, arrayNumber);
    GrowPool(arrayNumber, BulletNumber);
}

void BulletPool::GrowPool(int arrayNumber, int BulletNumber) {
    Quat rotation = transform().rotation();
    for (int i = 0; i < BulletNumber && !atCeiling(arrayNumber); ++i) {
        GameObject* copy = CreateNewObject(arrayNumber, syokiPosi, rotation);
        // Deactivate before append, which reads the active state to decide whether the slot starts
        // free.
        copy->setActive(false);
        append(arrayNumber, copy);
    }
}

void BulletPool::append(int arrayNumber, GameObject* copy) {
    auto k = static_cast<size_t>(arrayNumber);
    Kind& kind = *kinds_[k];
    auto& list = poolBulletList[k];
    // The cookie is the index the copy is about to get, so the two lists and the free set must
    // grow together, one entry per copy.
    copy->setActiveSelfWatcher(&kind, static_cast<uint32_t>(kind.objects.size()));
    list.push_back(copy);
    kind.objects.push_back(copy);
    kind.free.push(!copy->activeSelf());
}

GameObject* BulletPool::GetObject(int arrayNumber, const Vec3& posi, const Quat& rota) {
    auto k = static_cast<size_t>(arrayNumber);
    assert(arrayNumber >= 0 && k < kinds_.size() && kinds_[k] &&
           "reset or fill the kind before asking for it");
    Kind& kind = *kinds_[k];
    // The slot is marked taken before the copy is activated. When none is free a new copy is made,
    // and the result is null once the kind is at its ceiling.
    const size_t slot = kind.free.take();
    if (slot == FirstFreeSet::npos) return handOutNew(arrayNumber, posi, rota);
    // Requests come in runs (a volley, a doubling) and take the copies in creation order: start
    // fetching the copy a few requests ahead while this one is placed and activated (what
    // placing and activating touches is the first line of its slot).
    if (slot + kFetchAhead < kind.objects.size())
        __builtin_prefetch(kind.objects[slot + kFetchAhead], 1);
    GameObject* o = kind.objects[slot];
    // Placed while still inactive, so that code run on activation finds the new position.
    o->setPositionAndRotation(posi, rota);
    // Already marked taken above: the pool is not told again.
    engine().setActiveFromWatcher(*o, true);
    return o;
}

bool BulletPool::atCeiling(int arrayNumber) {
    Kind& kind = *kinds_[static_cast<size_t>(arrayNumber)];
    // Slots of destroyed copies still count, since objects never shrinks. The warning comes once
    // per Kind, so setting the kind up again allows another.
    if (kind.objects.size() < kMaxCopies) return false;
    if (!kind.full) {
        kind.full = true;
        Log::warning("bullet pool: kind " + std::to_string(arrayNumber) + " of " +
                     quote(gameObject().name) + " holds " + std::to_string(kMaxCopies) +
                     " copies, its ceiling; it makes no more");
    }
    return true;
}

GameObject* BulletPool::handOutNew(int arrayNumber, const Vec3& posi, const Quat& rota) {
    if (atCeiling(arrayNumber)) return nullptr;
    GameObject* copy = CreateNewObject(arrayNumber, posi, rota);
    // Activated before append, so its slot is recorded as taken from the start.
    copy->setActive(true);
    append(arrayNumber, copy);
    return copy;
}

// An unknown kind gives 0 instead of an assertion. A result of 0 does not mean GetObject will
// fail, as it can still make copies below the ceiling.
int BulletPool::FreeCount(int arrayNumber) const {
    auto k = static_cast<size_t>(arrayNumber);
    if (arrayNumber < 0 || k >= kinds_.size() || !kinds_[k]) return 0;
    return static_cast<int>(kinds_[k]->free.freeCount());
}

GameObject* BulletPool::CreateNewObject(int arrayNumber, const Vec3& vec, const Quat& qua) {
    auto k = static_cast<size_t>(arrayNumber);
    const GameObject* original = poolObj[k];
    assert(original && "a pool kind needs a template");
    GameObject* copy = engine().instantiate(*original, vec, qua);
    // Numbered from 1, as the copy is not in the list yet: with 4 copies held, the next name ends
    // in 5.
    copy->name = original->name + std::to_string(poolBulletList[k].size() + 1);
    return copy;
}

}  // namespace cf
