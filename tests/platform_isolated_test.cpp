#include "platform/isolated.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace ostrevan {
namespace {

// The writer of the answer `bytes`.
AnswerWriter answering(std::vector<std::uint8_t> bytes) {
    return [bytes = std::move(bytes)](AnswerSink& sink) { sink.put(bytes.data(), bytes.size()); };
}

TEST(PlatformIsolated, TheChildsAnswerComesBackAndItsFaultsStayThere) {
    IsolatedAnswer result;
    std::string reason;
    int touched = 0;
    // A large answer comes back whole; the child's writes to memory stay its own.
    ASSERT_TRUE(runIsolated(
        [&] {
            touched = 1;
            std::vector<std::uint8_t> bytes(300000);
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
            return answering(std::move(bytes));
        },
        {10}, result, reason))
        << reason;
    ASSERT_EQ(result.size(), 300000u);
    EXPECT_EQ(result.data()[299999], static_cast<std::uint8_t>(299999 * 7));
    EXPECT_EQ(touched, 0);
    // A moved answer keeps its bytes; an empty one maps nothing and replaces the last.
    IsolatedAnswer kept = std::move(result);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(kept.data()[1], 7);
    ASSERT_TRUE(runIsolated([] { return answering({}); }, {10}, kept, reason)) << reason;
    EXPECT_TRUE(kept.empty());

    EXPECT_FALSE(runIsolated([]() -> AnswerWriter { std::abort(); }, {10}, result, reason));
    EXPECT_EQ(reason, "crashed on this file");

    // A child that never answers is given up on, killed and reaped: it tells its process id
    // through a pipe of the test's own, then waits for a signal that never comes.
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    EXPECT_FALSE(runIsolated(
        [&]() -> AnswerWriter {
            const pid_t self = getpid();
            if (write(told[1], &self, sizeof self) != sizeof self) std::abort();
            for (;;) pause();
        },
        {1}, result, reason));
    EXPECT_EQ(reason, "gave no answer within 1 s");
    close(told[1]);  // a child that wrote nothing leaves the read at the end of the pipe
    pid_t child = 0;
    const ssize_t got = read(told[0], &child, sizeof child);
    close(told[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof child));
    EXPECT_NE(child, getpid());
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Work given up on the way (Esc on an open, the program ending) ends its child at once: the
// child here would wait for ever and answers nothing.
TEST(PlatformIsolated, ACancelEndsTheChild) {
    std::atomic<bool> cancel{false};
    IsolatedAnswer result;
    std::string reason;
    std::thread stopper([&] { cancel = true; });
    EXPECT_FALSE(runIsolated(
        []() -> AnswerWriter {
            for (;;) pause();
        },
        IsolatedLimits{3600, 0}, result, reason, &cancel));
    stopper.join();
    EXPECT_EQ(reason, kCancelledReason);
}

// A child that asks for more memory than its limit ends at the refused allocation, named as such
// (not as a crash or a timeout), whether the allocation's exception would be caught or not; one
// within its limit answers.
TEST(PlatformIsolated, AChildNeedingMoreThanItsMemoryIsRefusedByTheLimit) {
    if (!isolatedMemoryLimitWorks()) GTEST_SKIP() << "sanitizer build: no address-space limit";
    const IsolatedLimits limits{60, std::uint64_t{64} << 20};
    IsolatedAnswer result;
    std::string reason;
    const auto hungry = [](bool caught) {
        return [caught]() -> AnswerWriter {
            try {
                std::vector<std::uint8_t> big(std::size_t{1} << 30, 1);
                return answering({big[12345]});
            } catch (const std::bad_alloc&) {
                if (!caught) throw;
                return answering({7});  // a library that swallows the failure and goes on
            }
        };
    };
    for (const bool caught : {false, true}) {
        EXPECT_FALSE(runIsolated(hungry(caught), limits, result, reason)) << caught;
        EXPECT_EQ(reason, "needed more than 64 MiB") << caught;
    }
    ASSERT_TRUE(runIsolated([] { return answering(std::vector<std::uint8_t>(std::size_t{16} << 20, 2)); }, limits, result,
                            reason))
        << reason;
    EXPECT_EQ(result.size(), std::size_t{16} << 20);
}

// News a child tells on the way reaches the parent in order, before the answer, and is not taken
// for one: a child that crashes after its news has crashed. The heap made ahead says when its
// pages are made (at once when there are none to make).
TEST(PlatformIsolated, AChildsNewsComesInOrderBeforeItsAnswer) {
    IsolatedAnswer result;
    std::string reason;
    std::vector<WorkerNews> heard;
    const auto listen = [&](WorkerNews news) { heard.push_back(news); };
    const auto telling = [](std::size_t ahead, bool crash) {
        return [ahead, crash]() -> AnswerWriter {
            for (std::thread& helper : makeHeapAhead(ahead, 2, [] { tellParent(WorkerNews::kThreadsIdle); }))
                helper.join();
            tellParent(WorkerNews::kThreadsBusy);
            if (crash) std::abort();
            return answering({42});
        };
    };
    for (const std::size_t ahead : {std::size_t{16} << 20, std::size_t{0}}) {
        heard.clear();
        ASSERT_TRUE(runIsolated(telling(ahead, false), {60, 0}, result, reason, nullptr, listen)) << reason;
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result.data()[0], 42);
        EXPECT_EQ(heard, (std::vector<WorkerNews>{WorkerNews::kThreadsIdle, WorkerNews::kThreadsBusy})) << ahead;
    }
    heard.clear();
    EXPECT_FALSE(runIsolated(telling(0, true), {60, 0}, result, reason, nullptr, listen));
    EXPECT_EQ(reason, "crashed on this file");
    EXPECT_EQ(heard.size(), 2u);
    tellParent(WorkerNews::kThreadsBusy);  // outside a child: nothing to tell
}

// In a child, the heap made ahead serves the blocks its work takes next: filling 48 MiB of them
// costs the work's thread a few page faults instead of one per page.
TEST(PlatformIsolated, TheHeapMadeAheadServesTheNextBlocksWithItsPages) {
    if (!isolatedMemoryLimitWorks()) GTEST_SKIP() << "sanitizer build: its allocator keeps heaps of its own";
    constexpr std::size_t kAhead = std::size_t{64} << 20, kUsed = std::size_t{48} << 20;
    IsolatedAnswer result;
    std::string reason;
    ASSERT_TRUE(runIsolated(
        [] {
            for (std::thread& helper : makeHeapAhead(kAhead, 2)) helper.join();
            rusage before{}, after{};
            getrusage(RUSAGE_THREAD, &before);
            auto* block = static_cast<std::uint8_t*>(std::malloc(kUsed));
            if (block != nullptr) std::memset(block, 7, kUsed);
            getrusage(RUSAGE_THREAD, &after);
            const std::uint64_t faults = block != nullptr ? after.ru_minflt - before.ru_minflt : ~std::uint64_t{0};
            std::vector<std::uint8_t> bytes(sizeof faults);
            std::memcpy(bytes.data(), &faults, sizeof faults);
            return answering(bytes);
        },
        {60, 0}, result, reason))
        << reason;
    ASSERT_EQ(result.size(), sizeof(std::uint64_t));
    std::uint64_t faults = 0;
    std::memcpy(&faults, result.data(), sizeof faults);
    EXPECT_LT(faults, kUsed / 4096 / 10);
}

}  // namespace
}  // namespace ostrevan
