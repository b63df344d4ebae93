#pragma once
// The pattern's pool of bullet copies: one template and one list of copies per kind. A copy is
// free exactly when its own active flag is off; a request hands out the first free copy in
// creation order, or makes a new one.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/base/math.h"

namespace cf {

template <class T>
class Declare;

// Slots 0, 1, 2 … each free or not; finds the lowest free one in a few word reads (a summary
// bit per non-zero word, level above level), so a request does not grow with the list. The
// lowest word that may hold a free slot is remembered, so a run of takes reads one word per 64
// slots and walks the levels only when that word runs out.
class FirstFreeSet {
public:
    static constexpr size_t npos = SIZE_MAX;
    void push(bool isFree);
    void set(size_t slot, bool isFree);
    size_t first() const;
    // Makes room for `slots` slots, so that pushing up to that many allocates nothing.
    void reserve(size_t slots);
    // The lowest free slot, now marked taken; npos when none is free.
    size_t take();
    size_t size() const { return size_; }
    size_t freeCount() const { return free_; }
    bool isFree(size_t slot) const { return (levels_[0][slot >> 6] >> (slot & 63)) & 1; }

private:
    // Six levels cover 64^6 slots, far beyond any pool.
    static constexpr size_t kMaxLevels = 6;
    // The two below run once per 64 slots taken in a run: out of line, so a take stays short.
    // The lowest non-empty word of level 0, by the summaries; npos when every word is empty.
    [[gnu::noinline]] size_t firstWord() const;
    // Level 0's word `word` has just become empty or non-empty: the summaries above follow.
    [[gnu::noinline]] void summarise(size_t word, bool nonEmpty);
    // [0]: one bit per slot; each level above has a bit per non-zero word below; the top has
    // one word.
    std::array<std::vector<uint64_t>, kMaxLevels> levels_;
    size_t depth_ = 0;
    size_t size_ = 0;
    size_t free_ = 0;
    // No free slot lies in a level-0 word below this one.
    size_t low_ = 0;
};

class BulletPool : public Behaviour {
public:
    BulletPool();
    ~BulletPool() override;

    // Sized and filled by the pattern that owns the pool, never by data.
    std::vector<std::vector<GameObject*>> poolBulletList;
    std::vector<GameObject*> poolObj;

    static void declare(Declare<BulletPool>& d);

    void ResetPool(GameObject* obj, int arrayNumber);
    void CreatePool(GameObject* obj, int arrayNumber, int BulletNumber);
    // At a kind's ceiling of kMaxCopies, all in play, there is no copy: null (and one log line).
    GameObject* GetObject(int arrayNumber, const Vec3& posi, const Quat& rota);
    // The most copies of one kind: the bullet step's measured limit of 65,536 live bullets on
    // one core. Beyond it a tuning is runaway, not a pattern.
    static constexpr size_t kMaxCopies = 65536;
    // Adds `BulletNumber` inactive copies to a kind already set up, as CreatePool fills it: a
    // pool that grows ahead of need hands out copies without making any in that frame.
    void GrowPool(int arrayNumber, int BulletNumber);
    // The copies of a kind that are free now.
    int FreeCount(int arrayNumber) const;
    // Makes room now for `copies` copies of a kind set up already (every kind starts with room
    // for 2,048), so that growing the kind up to that many allocates nothing in play.
    void ReserveCopies(int arrayNumber, size_t copies);

private:
    // Follows the copies of one kind as they are activated and deactivated.
    class Kind;

    GameObject* CreateNewObject(int arrayNumber, const Vec3& vec, const Quat& qua);
    // A request that finds no free copy: the rare case, kept off the request's own path.
    [[gnu::cold]] GameObject* handOutNew(int arrayNumber, const Vec3& posi, const Quat& rota);
    void startKind(GameObject* obj, int arrayNumber);
    void append(int arrayNumber, GameObject* copy);
    void forgetKind(size_t arrayNumber);

    // How many requests ahead a copy's memory is fetched.
    static constexpr size_t kFetchAhead = 16;
    bool atCeiling(int arrayNumber);

    Vec3 syokiPosi{6, 0, 0};
    std::vector<std::unique_ptr<Kind>> kinds_;
};

}  // namespace cf
