// The list held by one pointer against a vector doing the same things: appends (of its own items
// too, while the block moves), removals of values present more than once or not at all,
// reservations, and reading it forwards, backwards and as a span.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/base/random.h"
#include "platform/core/compact_list.h"
#include "platform/core/object_memory.h"

namespace cf {
namespace {

template <class Allocator>
void sameAsAVector() {
    CompactList<int*, Allocator> list;
    std::vector<int*> expected;
    int values[8] = {};
    Random r(11);
    for (int step = 0; step < 4000; ++step) {
        const int op = r.range(0, 10);
        if (op < 6) {
            int* v = &values[r.range(0, 8)];
            list.push_back(v);
            expected.push_back(v);
        } else if (op < 7 && !expected.empty()) {
            const size_t i = static_cast<size_t>(r.range(0, static_cast<int>(expected.size())));
            list.push_back(list[i]);  // one of its own, as the block grows
            expected.push_back(expected[i]);
        } else if (op < 9) {
            int* v = &values[r.range(0, 8)];
            list.erase(v);
            std::erase(expected, v);
        } else {
            const auto n = static_cast<size_t>(r.range(0, 300));
            list.reserve(n);
            EXPECT_GE(list.capacity(), n);
        }
        ASSERT_EQ(list.size(), expected.size()) << "step " << step;
        ASSERT_EQ(list.empty(), expected.empty());
        ASSERT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()));
    }
    EXPECT_TRUE(std::equal(list.rbegin(), list.rend(), expected.rbegin(), expected.rend()));
    std::span<int* const> view = list;
    EXPECT_TRUE(std::equal(view.begin(), view.end(), expected.begin(), expected.end()));
}

TEST(CompactList, DoesWhatAVectorDoes) {
    sameAsAVector<std::allocator<int*>>();
    sameAsAVector<PooledAllocator<int*>>();

    CompactList<int*> empty;
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.rbegin(), empty.rend());
    EXPECT_TRUE(std::span<int* const>(empty).empty());
    empty.erase(nullptr);
    EXPECT_EQ(empty.capacity(), 0u);
}

}  // namespace
}  // namespace cf
