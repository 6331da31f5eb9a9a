// Pages of a fresh buffer populated ahead on the helper threads: what a writer puts into the buffer at
// the same time stays exactly as written, the pages of a buffer nobody writes become resident, and a
// buffer cancelled and unmapped while queued leaves the helpers serving the next one.
#include "libzv/platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBytes = size_t(48) << 20;

void *fresh_mapping(size_t bytes) {
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

size_t resident_pages(void *p, size_t bytes) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in(bytes / page);
    if (mincore(p, bytes, in.data()) != 0) return 0;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

// Waits (at most 20 s, far more than populating takes) until every page is resident.
bool becomes_resident(void *p, size_t bytes) {
    size_t pages = bytes / size_t(sysconf(_SC_PAGESIZE));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resident_pages(p, bytes) < pages) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(Prefault, WhatTheWriterWritesMeanwhileStaysAsWritten) {
    auto *p = static_cast<uint8_t *>(fresh_mapping(kBytes));
    ASSERT_NE(p, nullptr);
    platform_prefault_soon(p, kBytes);
    // The writer fills from the start as the helpers populate from the end; they meet somewhere.
    for (size_t i = 0; i < kBytes; i++) p[i] = uint8_t(i * 2654435761u >> 24);
    size_t wrong = 0;
    for (size_t i = 0; i < kBytes; i++) wrong += p[i] != uint8_t(i * 2654435761u >> 24);
    EXPECT_EQ(wrong, 0u);
    platform_prefault_cancel(p);
    munmap(p, kBytes);
}

TEST(Prefault, AnUnwrittenBufferBecomesResidentAndStaysZero) {
    void *p = fresh_mapping(kBytes);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(resident_pages(p, kBytes), kBytes / size_t(sysconf(_SC_PAGESIZE)));
    platform_prefault_soon(p, kBytes);
    EXPECT_TRUE(becomes_resident(p, kBytes));
    const auto *b = static_cast<const uint8_t *>(p);
    size_t nonzero = 0;
    for (size_t i = 0; i < kBytes; i++) nonzero += b[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    platform_prefault_cancel(p);
    munmap(p, kBytes);
}

TEST(Prefault, ABufferCancelledAndUnmappedWhileQueuedLeavesTheNextOneServed) {
    // Several buffers queued and withdrawn at once, some already unmapped before they are cancelled (a
    // step under way on them fails): the helpers carry on with the buffer after them.
    for (int i = 0; i < 4; i++) {
        void *gone = fresh_mapping(kBytes);
        ASSERT_NE(gone, nullptr);
        platform_prefault_soon(gone, kBytes);
        if (i % 2) munmap(gone, kBytes);
        platform_prefault_cancel(gone);
        if (!(i % 2)) munmap(gone, kBytes);
    }
    void *p = fresh_mapping(kBytes);
    ASSERT_NE(p, nullptr);
    platform_prefault_soon(p, kBytes);
    EXPECT_TRUE(becomes_resident(p, kBytes));
    platform_prefault_cancel(p);
    munmap(p, kBytes);
}

} // namespace
