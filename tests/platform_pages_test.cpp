#include "platform/pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads.h"

namespace ostrevan {
namespace {

// The guard-page test mode really makes the byte after a block's last page inaccessible. The
// mode is read once per process, so the death test runs in a fresh process that inherits it.
TEST(PlatformPagesDeathTest, GuardPagesTrapAnAccessPastTheLastPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("OSTREVAN_GUARD_PAGES", "1", 1);
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile std::uint8_t*>(allocatePages(kPageSize));
            bytes[kPageSize - 1] = 1;
            bytes[kPageSize] = 1;
        },
        "");
    // A reserve of pages made ahead takes nothing in this mode: its large blocks are guarded too.
    EXPECT_DEATH(
        {
            PagesAhead ahead(4 * kAheadBlockBytes);
            auto* bytes = static_cast<volatile std::uint8_t*>(allocatePages(kAheadBlockBytes));
            bytes[kAheadBlockBytes - 1] = 1;
            bytes[kAheadBlockBytes] = 1;
        },
        "");
    unsetenv("OSTREVAN_GUARD_PAGES");
}

// A PageArray holds the block it was given until it passes it on: a move leaves the source
// empty, and an assignment gives the target the source's block.
TEST(PageArray, HoldsItsBlockUntilItPassesItOn) {
    PageArray<std::uint32_t> a(5000);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.bytes(), 5000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % kPageSize, 0u);
    for (std::size_t i = 0; i < pageRoundedSize(5000) / 4; ++i) ASSERT_EQ(a[i], 0u) << i;
    a[3] = 7;
    const std::uint32_t* block = a.data();
    PageArray<std::uint32_t> b(std::move(a));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.bytes(), 0u);
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b[3], 7u);
    PageArray<std::uint32_t> c(kPageSize);
    c = std::move(b);
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(c.bytes(), 5000u);
    EXPECT_FALSE(b);
    EXPECT_FALSE(PageArray<std::uint32_t>(0));
}

// Whichever way its owner lets it go (destroyed, reset, assigned another block), the block is
// returned to the system: a write to it afterwards faults.
TEST(PageArrayDeathTest, ABlockIsGoneOnceItsOwnerLetsItGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Ending = void (*)(PageArray<std::uint8_t>&);
    const Ending endings[] = {
        [](PageArray<std::uint8_t>& a) { a.~PageArray(); },
        [](PageArray<std::uint8_t>& a) { a.reset(); },
        [](PageArray<std::uint8_t>& a) { a = PageArray<std::uint8_t>(kPageSize); },
    };
    for (const Ending end : endings) {
        EXPECT_DEATH(
            {
                auto* owner = new PageArray<std::uint8_t>(kPageSize);
                volatile std::uint8_t* bytes = owner->data();
                bytes[0] = 1;
                end(*owner);
                bytes[0] = 2;
            },
            "");
    }
}

// Whether [memory, memory + bytes) is mapped with every page made (in memory).
bool pagesMade(const void* memory, std::size_t bytes) {
    std::vector<unsigned char> made(bytes / kPageSize);
    if (mincore(const_cast<void*>(memory), bytes, made.data()) != 0) return false;
    return std::all_of(made.begin(), made.end(), [](unsigned char page) { return (page & 1) != 0; });
}

// Whether threads making pages have made all of [memory, memory + bytes) within 10 s.
bool pagesMadeWithin10s(const void* memory, std::size_t bytes) {
    for (int wait = 0; wait < 1000 && !pagesMade(memory, bytes); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pagesMade(memory, bytes);
}

// The blocks of kAheadBlockBytes or more that follow a reserve are cut from it in order while it
// lasts; smaller ones, those it no longer holds and those refused come from elsewhere or not at
// all, and a second reserve made meanwhile takes nothing. Its threads make the pages, keeping
// what was written; at its end the pages no block took are gone, the blocks stay.
TEST(PagesAhead, CutsTheLargeBlocksThatFollowFromPagesItMakes) {
    const char* guard = std::getenv("OSTREVAN_GUARD_PAGES");
    if (guard != nullptr && *guard != '\0' && std::strcmp(guard, "0") != 0)
        GTEST_SKIP() << "guard-page mode: no reserve (the death test above holds it to that)";
    constexpr std::size_t kBlock = kAheadBlockBytes, kReserve = 4 * kBlock;
    auto ahead = std::make_unique<PagesAhead>(kReserve + 100);
    PageArray<std::uint8_t> first(kBlock + 1), small(kPageSize), second(kBlock), third, tooLarge(2 * kBlock);
    {
        PagesAhead another(kReserve);
        third = PageArray<std::uint8_t>(kBlock);
    }
    ASSERT_TRUE(first && small && second && third && tooLarge);
    std::uint8_t* const reserve = first.data();
    const auto inReserve = [&](const std::uint8_t* block) { return block >= reserve && block < reserve + kReserve; };
    EXPECT_EQ(second.data(), reserve + kBlock + kPageSize);
    EXPECT_EQ(third.data(), second.data() + kBlock);
    EXPECT_FALSE(inReserve(small.data()));
    EXPECT_FALSE(inReserve(tooLarge.data()));
    refusePagesFrom(kBlock);
    EXPECT_EQ(allocatePages(kBlock), nullptr);
    refusePagesFrom(SIZE_MAX);

    first[0] = 5;
    EXPECT_FALSE(pagesMade(second.data(), kBlock));
    ahead->make(2);
    EXPECT_TRUE(pagesMadeWithin10s(reserve, kReserve));
    EXPECT_EQ(first[0], 5);
    EXPECT_EQ(std::count(second.data(), second.data() + kBlock, 0), static_cast<std::ptrdiff_t>(kBlock));

    ahead.reset();
    EXPECT_FALSE(pagesMade(third.data() + kBlock, kReserve - 3 * kBlock - kPageSize));
    EXPECT_EQ(first[0], 5);
    // Once it is gone another reserve may take its place: a block cut from it gets its pages.
    PagesAhead next(kReserve);
    const PageArray<std::uint8_t> fromNext(kBlock);
    next.make(1);
    EXPECT_TRUE(pagesMadeWithin10s(fromNext.data(), kBlock));
}

TEST(DropPages, EmptiesOnlyTheWholePagesInsideEachBlock) {
    // A page block of 5 MB (more than one chunk of the work), a heap block that starts and ends
    // inside pages, and a skipped null block; without a pool of several workers nothing changes.
    constexpr std::size_t kPageBlock = (5u << 20) + 100;
    for (const int participants : {1, 3}) {
        WorkerPool pool(participants);
        PageArray<std::uint8_t> pages(kPageBlock);
        ASSERT_TRUE(pages);
        std::vector<std::uint8_t> heap(3 * kPageSize + 1000);
        std::fill(pages.data(), pages.data() + kPageBlock, std::uint8_t{7});
        std::fill(heap.begin(), heap.end(), std::uint8_t{9});
        dropPages({{pages, kPageBlock}, {nullptr, 4 * kPageSize}, {heap.data() + 1, heap.size() - 1}}, &pool);
        const bool dropped = pool.participants() > 1;
        std::size_t pageZeros = 0;
        for (std::size_t i = 0; i < kPageBlock; ++i) pageZeros += pages[i] == 0;
        // The last 100 bytes lie on a page the block covers only in part: they keep their value.
        EXPECT_EQ(pageZeros, dropped ? kPageBlock / kPageSize * kPageSize : 0) << participants << " participants";
        const auto start = reinterpret_cast<std::uintptr_t>(heap.data() + 1);
        const std::uintptr_t firstWhole = (start + kPageSize - 1) / kPageSize * kPageSize;
        const std::uintptr_t endWhole = (start + heap.size() - 1) / kPageSize * kPageSize;
        for (std::size_t i = 0; i < heap.size(); ++i) {
            const auto at = reinterpret_cast<std::uintptr_t>(heap.data() + i);
            const bool inside = i >= 1 && at >= firstWhole && at < endWhole;
            ASSERT_EQ(heap[i], dropped && inside ? 0 : 9) << "byte " << i << ", " << participants << " participants";
        }
    }
}

}  // namespace
}  // namespace ostrevan
