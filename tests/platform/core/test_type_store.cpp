// A type's store hands out slots and visits its instances in creation order, and takes back the
// memory of instances that are gone, however their lifetimes interleave.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "platform/core/type_store.h"

namespace cf {
namespace {

struct Numbered : Behaviour {
    int number = 0;
};

std::vector<int> numbers(const std::deque<Numbered*>& live) {
    std::vector<int> out;
    for (const Numbered* n : live) out.push_back(n->number);
    return out;
}

class TypeStoreTest : public ::testing::Test {
protected:
    TypeStoreTest() { info.name = "Numbered"; }

    Numbered* make() {
        auto* n = static_cast<Numbered*>(store.create());
        n->number = next++;
        return n;
    }
    std::vector<int> visited() {
        std::vector<int> numbers;
        store.forEachLive([&](Numbered& n) { numbers.push_back(n.number); });
        return numbers;
    }

    TypeInfo info;
    TypeStore<Numbered> store{info};
    int next = 0;
};

// Each round makes a "scene" of instances and then frees the previous one, as a stage retried
// builds the new scene before the old one goes: the old slots sit below live ones every time.
TEST(TypeStore, SceneAfterSceneHoldsWhatTwoScenesNeedAndKeepsCreationOrder) {
    for (const auto& [perScene, rounds] :
         {std::pair{1, 5000}, {37, 3000}, {300, 1000}, {1024, 50}, {1500, 40}}) {
        SCOPED_TRACE(::testing::Message() << perScene << " a scene");
        TypeInfo info;
        TypeStore<Numbered> store(info);
        int next = 0;
        auto make = [&] {
            auto* n = static_cast<Numbered*>(store.create());
            n->number = next++;
            return n;
        };
        std::deque<Numbered*> live;  // three made once and kept throughout, then the last scene
        for (int i = 0; i < 3; ++i) live.push_back(make());
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < perScene; ++i) live.push_back(make());
            if (round > 0) {
                auto old = live.begin() + 3;
                for (auto it = old; it != old + perScene; ++it) store.release(*it);
                live.erase(old, old + perScene);
            }
        }
        std::vector<int> visited;
        store.forEachLive([&](Numbered& n) { visited.push_back(n.number); });
        EXPECT_EQ(visited, numbers(live));
        EXPECT_EQ(store.liveCount(), live.size());
        // The chunk the three pin, and two scenes with a partly used chunk at either end.
        EXPECT_LE(store.chunksHeld(), 1 + (2 * perScene) / kStoreChunk + 2);
        for (Numbered* n : live) store.release(n);
        EXPECT_EQ(store.liveCount(), 0u);
    }
}

TEST_F(TypeStoreTest, RandomLifetimesAreVisitedInCreationOrder) {
    std::mt19937 random(7);
    std::deque<Numbered*> live;  // in creation order
    size_t peak = 0;
    for (int op = 0; op < 200000; ++op) {
        // Phases that grow and phases that shrink, so chunks fill, empty and come back.
        const bool growing = (op / 5000) % 2 == 0;
        const bool makeOne = live.empty() || random() % 100 < (growing ? 70u : 30u);
        if (makeOne) {
            live.push_back(make());
        } else {
            auto it = live.begin() + static_cast<long>(random() % live.size());
            store.release(*it);
            live.erase(it);
        }
        peak = std::max(peak, live.size());
        if (op % 997 == 0) {
            ASSERT_EQ(visited(), numbers(live)) << "after " << op;
        }
    }
    EXPECT_EQ(visited(), numbers(live));
    EXPECT_EQ(store.liveCount(), live.size());
    // Once every instance is gone, as many again take no new chunk.
    for (Numbered* n : live) store.release(n);
    const size_t held = store.chunksHeld();
    std::vector<Numbered*> again;
    for (size_t i = 0; i < peak; ++i) again.push_back(make());
    EXPECT_EQ(store.chunksHeld(), held);
    for (Numbered* n : again) store.release(n);
}

TEST_F(TypeStoreTest, ReservedRoomIsUsedBeforeAnyNewChunk) {
    store.reserve(3 * kStoreChunk);
    const size_t reserved = store.chunksHeld();
    EXPECT_EQ(reserved, 3u);
    std::vector<Numbered*> made;
    for (size_t i = 0; i < 3 * kStoreChunk; ++i) made.push_back(make());
    EXPECT_EQ(store.chunksHeld(), reserved);
    for (Numbered* n : made) store.release(n);
    // Emptied chunks are room too.
    store.reserve(3 * kStoreChunk);
    EXPECT_EQ(store.chunksHeld(), reserved);
}

}  // namespace
}  // namespace cf
