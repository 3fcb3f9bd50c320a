#include "platform/isolated.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace ostrevan {
namespace {

TEST(PlatformIsolated, TheChildsAnswerComesBackAndItsFaultsStayThere) {
    std::vector<std::uint8_t> result;
    std::string reason;
    int touched = 0;
    // A large answer passes through the pipe whole; the child's writes to memory stay its own.
    ASSERT_TRUE(runIsolated(
        [&] {
            touched = 1;
            std::vector<std::uint8_t> bytes(300000);
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
            return bytes;
        },
        10, result, reason))
        << reason;
    ASSERT_EQ(result.size(), 300000u);
    EXPECT_EQ(result[299999], static_cast<std::uint8_t>(299999 * 7));
    EXPECT_EQ(touched, 0);

    EXPECT_FALSE(runIsolated([]() -> std::vector<std::uint8_t> { std::abort(); }, 10, result, reason));
    EXPECT_EQ(reason, "crashed on this file");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runIsolated(
        []() -> std::vector<std::uint8_t> {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        1, result, reason));
    EXPECT_EQ(reason, "gave no answer within 1 s");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Work given up on the way (Esc on an open, the program ending) ends its child at once: the
// child here would run for ever and answers nothing.
TEST(PlatformIsolated, ACancelEndsTheChild) {
    std::atomic<bool> cancel{false};
    std::vector<std::uint8_t> result;
    std::string reason;
    std::thread stopper([&] { cancel = true; });
    EXPECT_FALSE(runIsolated(
        []() -> std::vector<std::uint8_t> {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        3600, result, reason, &cancel));
    stopper.join();
    EXPECT_EQ(reason, kCancelledReason);
}

}  // namespace
}  // namespace ostrevan
