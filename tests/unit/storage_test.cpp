#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/storage/cmem_dynamic.h"
#include "libzv/src/storage/defseg.h"
#include "libzv/src/storage/mem_lock.h"
#include "libzv/src/storage/mem_static.h"
#include "libzv/src/storage/storage_init.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test starts from freshly started variable storage; conventional memory is allocated once.
struct StorageTest : ::testing::Test {
    void SetUp() override {
        if (!cmem) cmem_init();
        variable_storage_init();
        clear_error();
    }
    void TearDown() override { clear_error(); }
};

// A critical error's box as it shows on standard error without a display, and the exit code 0.
#define EXPECT_CRITICAL(statement, number)                                                                   \
    EXPECT_EXIT(                                                                                             \
        {                                                                                                    \
            unsetenv("DISPLAY");                                                                             \
            statement;                                                                                       \
        },                                                                                                   \
        testing::ExitedWithCode(0), "Critical Error #" #number ": Out of memory")

// --- static block ---

using StaticBlock = StorageTest;

TEST_F(StaticBlock, StartsWithOneMebibyte) {
    EXPECT_EQ(mem_static_size, 1048576u);
    ASSERT_NE(mem_static, nullptr);
    EXPECT_EQ(mem_static_pointer, mem_static);
    EXPECT_EQ(mem_static_limit, mem_static + 1048576);
}

TEST_F(StaticBlock, SizesRoundUpToEight) {
    struct {
        uint32_t size, advance;
    } cases[] = {{0, 0}, {1, 8}, {4, 8}, {7, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {1000, 1000}};
    for (auto &c : cases) {
        uint8_t *before = mem_static_pointer;
        EXPECT_EQ(mem_static_malloc(c.size), before) << c.size;
        EXPECT_EQ(mem_static_pointer - before, c.advance) << c.size;
    }
    EXPECT_EQ(mem_static, mem_static_limit - 1048576); // all in the first block
}

// A request must end strictly below the limit; one that would end on it already starts a new block of
// twice the size plus the request, and the old block's values stay where they are.
TEST_F(StaticBlock, RequestEndingAtTheLimitStartsANewBlock) {
    struct {
        uint32_t room, request;
        bool new_block;
    } cases[] = {{64, 56, false}, {64, 57, true}, {64, 64, true}, {64, 100, true}, {8, 0, false}};
    for (auto &c : cases) {
        variable_storage_init();
        mem_static_malloc(mem_static_size - c.room);
        ASSERT_EQ(mem_static_limit - mem_static_pointer, c.room);
        auto *kept = static_cast<int64_t *>(mem_static_malloc(0));
        uint8_t *old_block = mem_static, *old_pointer = mem_static_pointer;
        uint32_t rounded = (c.request + 7) / 8 * 8;
        if (c.request) *kept = 0x1122334455667788; // the request covers it: a value placed before

        void *p = mem_static_malloc(c.request);
        if (!c.new_block) {
            EXPECT_EQ(p, old_pointer) << c.request;
            EXPECT_EQ(mem_static, old_block) << c.request;
            continue;
        }
        EXPECT_NE(mem_static, old_block) << c.request;
        EXPECT_EQ(p, mem_static) << c.request;
        EXPECT_EQ(mem_static_size, 2u * 1048576u + rounded) << c.request;
        EXPECT_EQ(mem_static_pointer, mem_static + rounded) << c.request;
        EXPECT_EQ(mem_static_limit, mem_static + mem_static_size) << c.request;
        EXPECT_EQ(*kept, 0x1122334455667788) << c.request;
    }
}

TEST_F(StaticBlock, RestoreWithinTheBlockAndFromAnOldOne) {
    uint8_t *first = static_cast<uint8_t *>(mem_static_malloc(8));
    uint8_t *second = static_cast<uint8_t *>(mem_static_malloc(16));
    mem_static_malloc(24);
    struct {
        void *p;
        uint8_t *pointer;
    } cases[] = {{second, second},
                 {first, first},
                 {mem_static_limit, mem_static_limit}, // the end is still inside
                 {reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(mem_static_limit) + 8), mem_static},
                 {nullptr, mem_static}};
    for (auto &c : cases) {
        mem_static_restore(c.p);
        EXPECT_EQ(mem_static_pointer, c.pointer) << c.p;
    }

    mem_static_restore(second);
    uint8_t *old_block = mem_static;
    mem_static_malloc(mem_static_size); // cannot fit: a new block
    ASSERT_NE(mem_static, old_block);
    EXPECT_NE(mem_static_pointer, mem_static);
    mem_static_restore(second); // from the old block
    EXPECT_EQ(mem_static_pointer, mem_static);
}

// The next block's size is worked out in 64 bits: one that does not fit 32 bits is refused with 504
// instead of wrapping to a small block.
TEST(StaticBlockDeathTest, BlockSizeBeyondThirtyTwoBitsIsCriticalError504) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        uint32_t current_size, request;
    } cases[] = {{0x80000000u, 8}, {1048576, 0xFFFFFFFFu}, {1048576, 0xFFFFFFF9u}, {0x7FFFFFFCu, 16}};
    for (auto &c : cases) {
        EXPECT_CRITICAL(
            {
                if (!cmem) cmem_init();
                variable_storage_init();
                mem_static_size = c.current_size;
                mem_static_pointer = mem_static_limit; // the next request starts a new block
                mem_static_malloc(c.request);
            },
            4)
            << c.current_size << " " << c.request;
    }
}

// --- dynamic conventional-memory blocks ---

using DynamicBlocks = StorageTest;

uint8_t *top() {
    return cmem + 655360;
}

uint8_t *dyn(uint32_t size) {
    return static_cast<uint8_t *>(cmem_dynamic_malloc(size));
}

// The live blocks from the top down, as offsets below 640 KiB: {start, end}.
std::vector<std::pair<int64_t, int64_t>> live_blocks() {
    std::vector<std::pair<int64_t, int64_t>> blocks;
    for (auto *l = cmem_dynamic_link_first; l; l = l->next) {
        EXPECT_EQ(l->end - l->start, l->size);
        EXPECT_EQ(&cmem_dynamic_link[l->index], l);
        blocks.push_back({top() - l->start, top() - l->end});
    }
    return blocks;
}

TEST_F(DynamicBlocks, StartEmpty) {
    EXPECT_EQ(cmem_dynamic_link_first, nullptr);
    EXPECT_EQ(cmem_dynamic_next_link, 0u);
    EXPECT_EQ(cmem_dynamic_free_link, 0u);
    EXPECT_EQ(cmem_static_pointer, cmem + 66816);
    EXPECT_EQ(cmem_static_base, cmem + 66816);
    EXPECT_EQ(cmem_dynamic_base, top());
}

TEST_F(DynamicBlocks, SizesRoundUpToSixteenRightBelowTheTop) {
    struct {
        uint32_t size, rounded;
    } cases[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {1000, 1008}, {65535, 65536}, {65536, 65536}};
    for (auto &c : cases) {
        cmem_dynamic_init();
        uint8_t *p = dyn(c.size);
        EXPECT_EQ(p, top() - c.rounded) << c.size;
        EXPECT_EQ(cmem_dynamic_base, p) << c.size;
        ASSERT_NE(cmem_dynamic_link_first, nullptr);
        EXPECT_EQ(cmem_dynamic_link_first->size, c.rounded) << c.size;
    }
}

TEST_F(DynamicBlocks, ZeroSizeIsTheTopAndAllocatesNothing) {
    EXPECT_EQ(dyn(0), top());
    EXPECT_EQ(cmem_dynamic_link_first, nullptr);
    EXPECT_EQ(cmem_dynamic_next_link, 0u);
    uint8_t *p = dyn(16);
    cmem_dynamic_free(top()); // the zero-size address is never a block
    EXPECT_EQ(live_blocks().size(), 1u);
    EXPECT_EQ(dyn(0), top());
    EXPECT_EQ(live_blocks().size(), 1u);
    EXPECT_EQ(p, top() - 16);
}

TEST_F(DynamicBlocks, FreedBlockIsReusedWithItsRecord) {
    uint8_t *p = dyn(1);
    EXPECT_EQ(p, cmem + 655360 - 16);
    uint32_t index = cmem_dynamic_link_first->index;
    cmem_dynamic_free(p);
    EXPECT_EQ(cmem_dynamic_link_first, nullptr);
    EXPECT_EQ(cmem_dynamic_free_link, 1u);
    EXPECT_EQ(cmem_dynamic_base, p); // the lowest start is kept
    EXPECT_EQ(dyn(16), p);
    EXPECT_EQ(cmem_dynamic_link_first->index, index);
    EXPECT_EQ(cmem_dynamic_free_link, 0u);
    EXPECT_EQ(cmem_dynamic_next_link, 1u);
}

// The first gap from the top that is large enough takes the block, at the gap's upper end; the list stays
// ordered from the top down.
TEST_F(DynamicBlocks, FirstFitFromTheTop) {
    uint8_t *a = dyn(16), *b = dyn(16), *c = dyn(48), *d = dyn(16);
    EXPECT_EQ(a, top() - 16);
    EXPECT_EQ(b, top() - 32);
    EXPECT_EQ(c, top() - 80);
    EXPECT_EQ(d, top() - 96);
    cmem_dynamic_free(a); // a gap of 16 at the top
    cmem_dynamic_free(c); // and one of 48 between b and d

    struct {
        uint32_t size;
        int64_t below_top;
        bool base_follows; // placed below every live block
    } cases[] = {
        {64, 160, true}, // fits no gap
        {32, 64, false}, // skips the 16 at the top, upper end of the 48 gap
        {16, 16, false}, // the top gap
        {16, 80, false}, // the 16 left of the 48 gap
        {1, 176, true},  // no gap left
    };
    for (auto &k : cases) {
        uint8_t *base = cmem_dynamic_base;
        uint8_t *p = dyn(k.size);
        EXPECT_EQ(p, top() - k.below_top) << k.size;
        EXPECT_EQ(cmem_dynamic_base, k.base_follows ? p : base) << k.size;
    }
    std::vector<std::pair<int64_t, int64_t>> expected = {{16, 0},  {32, 16},  {64, 32},  {80, 64},
                                                         {96, 80}, {160, 96}, {176, 160}};
    EXPECT_EQ(live_blocks(), expected);
    // The two released records were reused; three more were taken fresh.
    EXPECT_EQ(cmem_dynamic_next_link, 7u);
    EXPECT_EQ(cmem_dynamic_free_link, 0u);
}

TEST_F(DynamicBlocks, FreeIgnoresWhatIsNotALiveBlockStart) {
    cmem_dynamic_free(top() - 16); // nothing live yet
    EXPECT_EQ(cmem_dynamic_free_link, 0u);
    uint8_t *a = dyn(32), *b = dyn(32);
    for (void *p : {static_cast<void *>(nullptr), static_cast<void *>(top()), static_cast<void *>(a + 16),
                    static_cast<void *>(b - 16), static_cast<void *>(cmem)}) {
        cmem_dynamic_free(p);
        EXPECT_EQ(live_blocks().size(), 2u) << p;
        EXPECT_EQ(cmem_dynamic_free_link, 0u) << p;
    }
    cmem_dynamic_free(b);
    cmem_dynamic_free(b); // released already
    EXPECT_EQ(cmem_dynamic_free_link, 1u);
    std::vector<std::pair<int64_t, int64_t>> expected = {{32, 0}};
    EXPECT_EQ(live_blocks(), expected);
}

// The dynamic area runs from the static area (66,816) up to 640 KiB: 588,544 bytes.
TEST_F(DynamicBlocks, FillsTheAreaExactly) {
    for (int i = 0; i < 8; i++) ASSERT_NE(dyn(65536), nullptr);
    uint8_t *last = dyn(588544 - 8 * 65536);
    EXPECT_EQ(last, cmem + 66816);
    EXPECT_EQ(cmem_dynamic_base, cmem_static_pointer);
    cmem_dynamic_free(cmem_dynamic_link_first->start); // a gap at the top can still be used
    EXPECT_EQ(dyn(65536), top() - 65536);
}

TEST(DynamicBlocksDeathTest, CriticalErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto start = [] {
        if (!cmem) cmem_init();
        variable_storage_init();
    };
    EXPECT_CRITICAL(
        {
            start();
            cmem_dynamic_malloc(65537);
        },
        5);
    EXPECT_CRITICAL(
        {
            start();
            cmem_dynamic_malloc(0xFFFFFFFFu);
        },
        5);
    // Full up to the static area: the next block of 16 would reach below it.
    EXPECT_CRITICAL(
        {
            start();
            for (int i = 0; i < 8; i++) cmem_dynamic_malloc(65536);
            cmem_dynamic_malloc(588544 - 8 * 65536);
            cmem_dynamic_malloc(1);
        },
        6);
    EXPECT_CRITICAL(
        {
            start();
            for (int i = 0; i < 9; i++) cmem_dynamic_malloc(65536);
        },
        6);
    EXPECT_CRITICAL(
        {
            start();
            cmem_dynamic_next_link = 147136;
            cmem_dynamic_malloc(16);
        },
        7);
}

TEST_F(DynamicBlocks, LastRecordBeforeTheEndIsStillHandedOut) {
    cmem_dynamic_next_link = 147135;
    EXPECT_EQ(dyn(16), top() - 16);
    EXPECT_EQ(cmem_dynamic_link_first->index, 147135u);
    // A released index is taken before the exhausted never-used ones.
    cmem_dynamic_free(top() - 16);
    EXPECT_EQ(dyn(16), top() - 16);
}

// --- memory-scope locks ---

using MemLock = StorageTest;

mem_lock *make_lock() {
    new_mem_lock();
    return mem_lock_tmp;
}

TEST_F(MemLock, IdentitiesCountUpFromTheStart) {
    mem_lock *a = make_lock();
    mem_lock *b = make_lock();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, mem_lock_tmp);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->lock_id, 1073741824);
    EXPECT_EQ(b->lock_id, 1073741825);
    EXPECT_EQ(mem_lock_id, 1073741825);
    EXPECT_EQ(mem_lock_next, 2u);
    EXPECT_EQ(a, mem_lock_base);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->block, nullptr);
}

// Kind 1 owns its malloc block (ASan would report a leak or a bad free otherwise); the other kinds
// leave their memory alone.
TEST_F(MemLock, ReleaseClearsTheIdentityAndFreesOnlyKindOne) {
    int not_owned = 0;
    for (int32_t kind : {0, 1, 2, 3}) {
        mem_lock *lock = make_lock();
        lock->kind = kind;
        lock->block = kind == 1 ? malloc(100) : &not_owned;
        free_mem_lock(lock);
        EXPECT_EQ(lock->lock_id, 0) << kind;
        EXPECT_EQ(lock->block, kind == 1 ? nullptr : &not_owned) << kind;
    }
}

TEST_F(MemLock, ReleasedLocksAreReusedLastFirst) {
    mem_lock *a = make_lock(), *b = make_lock();
    free_mem_lock(a);
    free_mem_lock(b);
    EXPECT_EQ(mem_lock_freed_n, 2u);
    EXPECT_EQ(make_lock(), b);
    EXPECT_EQ(b->lock_id, 1073741826);
    EXPECT_EQ(make_lock(), a);
    EXPECT_EQ(a->lock_id, 1073741827);
    EXPECT_EQ(make_lock(), mem_lock_base + 2); // then fresh records again
    EXPECT_EQ(mem_lock_freed_n, 0u);
}

TEST_F(MemLock, RecycledLockStartsLikeAFreshOne) {
    mem_lock *a = make_lock();
    a->kind = 1;
    a->block = malloc(8);
    free_mem_lock(a);
    EXPECT_EQ(make_lock(), a);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->block, nullptr);
    free_mem_lock(a); // kind 0 now: nothing to free
}

// A second release must neither free a kind-1 block again nor put the record on the stack twice (two
// owners of one lock).
TEST_F(MemLock, SecondReleaseAndNullAreIgnored) {
    mem_lock *a = make_lock();
    a->kind = 1;
    a->block = malloc(16);
    free_mem_lock(a);
    free_mem_lock(a);
    free_mem_lock(nullptr);
    EXPECT_EQ(mem_lock_freed_n, 1u);
    mem_lock *b = make_lock(), *c = make_lock();
    EXPECT_EQ(b, a);
    EXPECT_NE(c, a);
}

TEST_F(MemLock, UsedUpPoolBlockIsFollowedByANewOne) {
    std::vector<mem_lock *> locks;
    for (uint32_t i = 0; i < mem_lock_max; i++) locks.push_back(make_lock());
    mem_lock *first_block = mem_lock_base;
    EXPECT_EQ(mem_lock_next, mem_lock_max);
    EXPECT_EQ(locks.back(), first_block + mem_lock_max - 1);
    mem_lock *next = make_lock();
    EXPECT_NE(mem_lock_base, first_block);
    EXPECT_EQ(next, mem_lock_base);
    EXPECT_EQ(mem_lock_next, 1u);
    // The old block stays: its locks are still live.
    EXPECT_EQ(locks.front()->lock_id, 1073741824);
    EXPECT_EQ(next->lock_id, 1073741824 + int64_t(mem_lock_max));
}

TEST_F(MemLock, ReleasedStackDoublesWhenFull) {
    std::vector<mem_lock *> locks;
    for (int i = 0; i < 2001; i++) locks.push_back(make_lock());
    struct {
        size_t released;
        uint32_t room;
    } steps[] = {{1000, 1000}, {1001, 2000}, {2000, 2000}, {2001, 4000}};
    size_t done = 0;
    EXPECT_EQ(mem_lock_freed_max, 1000u);
    for (auto &s : steps) {
        for (; done < s.released; done++) free_mem_lock(locks[done]);
        EXPECT_EQ(mem_lock_freed_n, s.released);
        EXPECT_EQ(mem_lock_freed_max, s.room) << s.released;
    }
    EXPECT_EQ(make_lock(), locks.back()); // the stack's top survived the moves
}

// A stack whose room cannot double any more: the lock is released but not kept for reuse.
TEST_F(MemLock, LockIsNotRecycledWhenTheStackCannotGrow) {
    mem_lock *a = make_lock();
    a->kind = 1;
    a->block = malloc(32);
    // Claims a full stack at the largest room (nothing is read or written beyond the real one).
    mem_lock_freed_n = mem_lock_freed_max = 0x80000000u;
    free_mem_lock(a);
    EXPECT_EQ(a->lock_id, 0);
    EXPECT_EQ(a->block, nullptr);
    EXPECT_EQ(mem_lock_freed_n, 0x80000000u);
    EXPECT_EQ(mem_lock_freed_max, 0x80000000u);
    mem_lock_freed_n = 0;
    mem_lock_freed_max = 1000;
    EXPECT_NE(make_lock(), a);
}

// --- DEF SEG ---

using Defseg = StorageTest;

TEST_F(Defseg, StartsAtTheDataBlock) {
    EXPECT_EQ(defseg, cmem + 1280);
    EXPECT_EQ(defseg, dblock);
}

TEST_F(Defseg, Segments) {
    uint8_t *marker = cmem + 16 * 100;
    struct {
        int32_t segment, passed;
        int64_t offset; // -1: unchanged
        int32_t error;
    } cases[] = {
        {0, 0, 1280, 0},        // not passed: the data block
        {70000, 0, 1280, 0},    // not passed: the segment is not looked at
        {5, 2, 1280, 0},        // only bit 0 says passed
        {0, 1, 0, 0},           //
        {1, 1, 16, 0},          //
        {0x40, 3, 0x400, 0},    // the BIOS data area
        {65535, 1, 1048560, 0}, // top segment
        {-1, 1, 1048560, 0},    // wraps to the top segment
        {-2, 1, 1048544, 0},    //
        {-65535, 1, 16, 0},     //
        {-65536, 1, 0, 0},      //
        {65536, 1, -1, 6},      //
        {-65537, 1, -1, 6},     //
        {INT32_MAX, 1, -1, 6},  //
        {INT32_MIN, 1, -1, 6},  //
    };
    for (auto &c : cases) {
        clear_error();
        defseg = marker;
        sub_defseg(c.segment, c.passed);
        EXPECT_EQ(defseg - cmem, c.offset < 0 ? marker - cmem : c.offset) << c.segment << " " << c.passed;
        EXPECT_EQ(new_error.load(), c.error) << c.segment << " " << c.passed;
    }
    // Every byte of the top segment lies inside conventional memory.
    EXPECT_LT(1048560 + 65535, cmem_size);
}

TEST_F(Defseg, NothingWhileAnErrorIsPending) {
    uint8_t *marker = cmem + 16 * 100;
    error(53);
    struct {
        int32_t segment, passed;
    } cases[] = {{1, 1}, {0, 0}, {70000, 1}};
    for (auto &c : cases) {
        defseg = marker;
        sub_defseg(c.segment, c.passed);
        EXPECT_EQ(defseg, marker) << c.segment;
        EXPECT_EQ(new_error.load(), 53) << c.segment;
    }
}

} // namespace
