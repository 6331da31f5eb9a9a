#include "libzv/src/threads/list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

struct item {
    int64_t a, b, c;
};

struct ListTest : ::testing::Test {
    list *l = list_new(sizeof(item));
    ~ListTest() override { list_destroy(l); }
};

TEST_F(ListTest, HandsOutIndicesFromOne) {
    for (int64_t want = 1; want <= 5; want++) EXPECT_EQ(list_add(l), want);
}

TEST_F(ListTest, ReusesAReleasedIndexWithAZeroedItem) {
    for (int i = 0; i < 3; i++) list_add(l);
    auto *second = static_cast<item *>(list_get(l, 2));
    *second = {7, 8, 9};
    EXPECT_EQ(list_remove(l, 2), -1);
    EXPECT_EQ(list_add(l), 2);
    auto *again = static_cast<item *>(list_get(l, 2));
    EXPECT_EQ(again, second);
    // The OR is 0 only if all three fields are, so a partly cleared item fails.
    EXPECT_EQ(again->a | again->b | again->c, 0);
    // The stack of released indices is empty again, so the next index follows the highest one so
    // far, 3.
    EXPECT_EQ(list_add(l), 4);
}

TEST_F(ListTest, GetAnswersNullOutsideTheLiveIndices) {
    for (int i = 0; i < 3; i++) list_add(l);
    list_remove(l, 2);
    struct {
        int64_t index;
        bool found;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {INT64_MAX, false}};
    for (auto &c : cases) EXPECT_EQ(list_get(l, c.index) != nullptr, c.found) << "index " << c.index;
}

TEST_F(ListTest, RemoveRefusesFreeAndOutOfRangeIndices) {
    list_add(l);
    list_add(l);
    EXPECT_EQ(list_remove(l, 2), -1);
    // A second release must be refused: if the index went onto the stack twice, two later
    // additions would share one item.
    EXPECT_EQ(list_remove(l, 2), 0);
    EXPECT_EQ(list_remove(l, 0), 0);
    EXPECT_EQ(list_remove(l, 3), 0);
    EXPECT_EQ(list_remove(l, -5), 0);
}

TEST_F(ListTest, GetIndexReadsTheIndexBehindTheItem) {
    for (int i = 0; i < 4; i++) list_add(l);
    void *third = list_get(l, 3);
    EXPECT_EQ(list_get_index(l, third), 3);
    list_remove(l, 3);
    // The old pointer can still be read after the removal, because the slot stays in the list's
    // memory; an index of 0 marks it as free.
    EXPECT_EQ(list_get_index(l, third), 0);
}

TEST_F(ListTest, ItemsStayPutAcrossGrowth) {
    std::vector<item *> items;
    // The first eight blocks that hold slots make 502 and the ninth brings the total to 1013, so
    // the thousandth item lies in the ninth.
    for (int i = 1; i <= 1000; i++) {
        ASSERT_EQ(list_add(l), i);
        items.push_back(static_cast<item *>(list_get(l, i)));
        items.back()->a = i;
    }
    // Blocks of 1, 3, 7, ... slots: 1000 items take nine blocks besides the initial empty one.
    EXPECT_EQ(l->block_count, 10);
    for (int i = 1; i <= 1000; i++) {
        EXPECT_EQ(list_get(l, i), items[size_t(i - 1)]);
        EXPECT_EQ(items[size_t(i - 1)]->a, i);
    }
    // Release many to grow the free stack too, then take them back in last-released-first order.
    for (int i = 1; i <= 600; i++) ASSERT_EQ(list_remove(l, i), -1);
    for (int i = 600; i >= 1; i--) ASSERT_EQ(list_add(l), i);
    EXPECT_EQ(list_add(l), 1001);
}

TEST(ListThreadSafe, ConcurrentAddRemoveAndUnlockedGets) {
    list *l = list_new_threadsafe(sizeof(item));
    constexpr int per_thread = 20000;
    std::atomic<bool> stop_reading{false};
    std::thread reader([&] {
        // list_get takes no lock: it must stay safe while the other threads grow the list.
        while (!stop_reading.load()) {
            // The indices up to this snapshot may be released at any moment, so a null answer is
            // as good as an item and the result is dropped.
            int64_t last = l->last_index.load();
            for (int64_t i = 1; i <= last; i += 97) (void)list_get(l, i);
        }
    });
    auto worker = [&](int64_t tag, std::vector<int64_t> *kept) {
        for (int n = 0; n < per_thread; n++) {
            int64_t i = list_add(l);
            auto *it = static_cast<item *>(list_get(l, i));
            ASSERT_NE(it, nullptr);
            // Reused items were tagged by their last holder, so a nonzero value means that the
            // item was not cleared or that both threads hold it.
            ASSERT_EQ(it->a, 0);
            it->a = tag;
            // Every third item goes back at once, so additions mix reused indices with new ones.
            // Each thread records the rest in its own vector, which needs no lock.
            if (n % 3 == 0)
                ASSERT_EQ(list_remove(l, i), -1);
            else
                kept->push_back(i);
        }
    };
    std::vector<int64_t> kept1, kept2;
    std::thread t1(worker, 1, &kept1), t2(worker, 2, &kept2);
    t1.join();
    t2.join();
    // The reader stops only after both writers have finished, so it can read throughout the
    // growth.
    stop_reading = true;
    reader.join();

    std::set<int64_t> all(kept1.begin(), kept1.end());
    for (int64_t i : kept2) EXPECT_TRUE(all.insert(i).second) << "index " << i << " handed out twice";
    // The tags must be intact: a different value would mean that the other thread wrote to the
    // same item.
    for (int64_t i : kept1) EXPECT_EQ(static_cast<item *>(list_get(l, i))->a, 1);
    for (int64_t i : kept2) EXPECT_EQ(static_cast<item *>(list_get(l, i))->a, 2);
    list_destroy(l);
}

} // namespace
