#include "bullets/bullet_pool.h"

#include <bit>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

namespace cf {

// --- FirstFreeSet ----------------------------------------------------------------------------

void FirstFreeSet::push(bool isFree) {
    size_t slot = size_++;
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

void FirstFreeSet::set(size_t slot, bool isFree) {
    assert(slot < size_);
    for (size_t level = 0; level < depth_; ++level) {
        uint64_t& word = levels_[level][slot >> 6];
        bool wasEmpty = word == 0;
        uint64_t bit = uint64_t{1} << (slot & 63);
        if (level == 0 && ((word & bit) != 0) != isFree) free_ = isFree ? free_ + 1 : free_ - 1;
        word = isFree ? word | bit : word & ~bit;
        if (wasEmpty == (word == 0)) return;  // the summary above does not change
        isFree = word != 0;
        slot >>= 6;
    }
}

size_t FirstFreeSet::first() const {
    size_t index = 0;
    for (size_t level = depth_; level-- > 0;) {
        uint64_t word = levels_[level][index];
        if (!word) return npos;
        index = index * 64 + static_cast<size_t>(std::countr_zero(word));
    }
    return depth_ == 0 ? npos : index;
}

// --- BulletPool ------------------------------------------------------------------------------

class BulletPool::Kind final : public ActiveSelfWatcher {
public:
    Kind(BulletPool& pool, size_t index) : pool_(pool), index_(index) {}
    void activeSelfChanged(GameObject& object, bool active) override {
        free.set(object.watchCookie(), !active);
    }
    // A copy destroyed by someone else can never be handed out again.
    void watchedObjectFreed(GameObject& object) override {
        uint32_t slot = object.watchCookie();
        free.set(slot, false);
        objects[slot] = nullptr;
        auto& lists = pool_.poolBulletList;
        if (index_ < lists.size() && slot < lists[index_].size() &&
            lists[index_][slot] == &object) {
            lists[index_][slot] = nullptr;
        }
    }
    FirstFreeSet free;
    std::vector<GameObject*> objects;  // the watched copies, as poolBulletList[k] holds them

private:
    BulletPool& pool_;
    size_t index_;
};

BulletPool::BulletPool() = default;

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
    forgetKind(k);
    if (kinds_.size() <= k) kinds_.resize(k + 1);
    kinds_[k] = std::make_unique<Kind>(*this, k);
    poolObj[k] = obj;
    poolBulletList[k] = {};
}

void BulletPool::ResetPool(GameObject* obj, int arrayNumber) { startKind(obj, arrayNumber); }

void BulletPool::CreatePool(GameObject* obj, int arrayNumber, int BulletNumber) {
    startKind(obj, arrayNumber);
    GrowPool(arrayNumber, BulletNumber);
}

void BulletPool::GrowPool(int arrayNumber, int BulletNumber) {
    Quat rotation = transform().rotation();
    for (int i = 0; i < BulletNumber; ++i) {
        GameObject* copy = CreateNewObject(arrayNumber, syokiPosi, rotation);
        copy->setActive(false);
        append(arrayNumber, copy);
    }
}

void BulletPool::append(int arrayNumber, GameObject* copy) {
    auto k = static_cast<size_t>(arrayNumber);
    Kind& kind = *kinds_[k];
    auto& list = poolBulletList[k];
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
    size_t slot = kind.free.first();
    if (slot != FirstFreeSet::npos) {
        GameObject* o = kind.objects[slot];
        o->transform.setPositionAndRotation(posi, rota);
        o->setActive(true);
        return o;
    }
    GameObject* copy = CreateNewObject(arrayNumber, posi, rota);
    copy->setActive(true);
    append(arrayNumber, copy);
    return copy;
}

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
    copy->name = original->name + std::to_string(poolBulletList[k].size() + 1);
    return copy;
}

}  // namespace cf
