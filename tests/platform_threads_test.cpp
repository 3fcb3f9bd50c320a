// The worker pool: every job runs on the caller and on the workers that wake for it, at most once
// each, its pieces are each done once, and the threads run at normal priority on the processors
// the process may use.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace ostrevan {
namespace {

// Called in a job's call on the caller: waits until `expected` workers have counted themselves
// into `joined`, which they can all do since the job stays open while the caller's call runs.
// False only when that has not happened after ten seconds, a bound that turns a pool that
// never wakes a worker into a failure rather than a hang.
bool waitForWorkers(const std::atomic<int>& joined, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (joined.load(std::memory_order_acquire) < expected) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(WorkerPoolThreads, EveryJobRunsOnTheCallerAndAtMostOnceOnEachWorker) {
    for (const int participants : {1, 2, 5, 16}) {
        WorkerPool pool(participants);
        ASSERT_EQ(pool.participants(), participants);
        for (int job = 0; job < 200; ++job) {
            std::vector<int> runs(static_cast<std::size_t>(participants), 0);
            auto count = [&](int index) { ++runs[static_cast<std::size_t>(index)]; };
            pool.run(count);
            ASSERT_EQ(runs[0], 1) << "job " << job;
            for (int index = 1; index < participants; ++index)
                ASSERT_LE(runs[index], 1) << "job " << job << " index " << index;
        }
        // Every worker wakes for a job that stays open until it has joined, and joins it once.
        for (int job = 0; job < 100; ++job) {
            std::vector<int> runs(static_cast<std::size_t>(participants), 0);
            std::atomic<int> joined{0};
            bool allJoined = true;
            auto waiting = [&](int index) {
                ++runs[static_cast<std::size_t>(index)];
                if (index == 0)
                    allJoined = waitForWorkers(joined, participants - 1);
                else
                    joined.fetch_add(1, std::memory_order_release);
            };
            pool.run(waiting);
            ASSERT_TRUE(allJoined) << "job " << job << ": " << joined.load() << " of " << participants - 1;
            for (int index = 0; index < participants; ++index) ASSERT_EQ(runs[index], 1) << "job " << job;
        }
    }
}

TEST(WorkerPoolThreads, PiecesTakenByTheCallsAreEachDoneOnceAndAllSeenAfterTheJob) {
    WorkerPool pool(6);
    std::vector<int> done(10000);
    for (int round = 1; round <= 30; ++round) {
        std::atomic<std::uint32_t> next{0};
        auto job = [&](int) {
            takePieces(next, static_cast<std::uint32_t>(done.size()), [&](std::uint32_t piece) { done[piece] += 1; });
        };
        pool.run(job);
        for (std::size_t piece = 0; piece < done.size(); ++piece) ASSERT_EQ(done[piece], round) << piece;
    }
}

TEST(WorkerPoolThreads, OwnPiecesFirstDoesEveryPieceOnceWhoeverCalls) {
    // Counts that do not divide evenly, fewer pieces than participants, and jobs where only some
    // participants call (the others' ranges are then taken by those that do).
    for (const std::uint32_t count : {0u, 1u, 5u, 37u, 1000u}) {
        for (const int callers : {1, 3, 6}) {
            WorkerPool pool(6);
            std::vector<int> done(count);
            PieceRange ranges[6];
            auto job = [&](int self) {
                if (self >= callers) return;
                takeOwnPiecesFirst(ranges, self, 6, count, [&](std::uint32_t piece) { done[piece] += 1; });
            };
            pool.run(job);
            for (std::uint32_t piece = 0; piece < count; ++piece)
                ASSERT_EQ(done[piece], 1) << count << " pieces, " << callers << " callers, piece " << piece;
        }
    }
}

TEST(WorkerPoolThreads, WorkersRunAtNormalPriorityOnTheProcessesProcessors) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(usableProcessorCount(), CPU_COUNT(&allowed));
    EXPECT_EQ(defaultThreadCount(), std::min(CPU_COUNT(&allowed), 32));
    WorkerPool pool(4);
    std::vector<int> policies(4, -1);
    std::vector<int> sameSet(4, 0);
    std::atomic<int> joined{0};
    bool allJoined = true;
    auto report = [&](int index) {
        int policy = -1;
        sched_param parameter{};
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        policies[index] = policy;
        cpu_set_t mine;
        sameSet[index] = pthread_getaffinity_np(pthread_self(), sizeof mine, &mine) == 0 && CPU_EQUAL(&mine, &allowed);
        if (index == 0)
            allJoined = waitForWorkers(joined, 3);
        else
            joined.fetch_add(1, std::memory_order_release);
    };
    pool.run(report);
    ASSERT_TRUE(allJoined);
    for (int index = 1; index < 4; ++index) {
        EXPECT_EQ(policies[index], SCHED_OTHER) << index;
        EXPECT_TRUE(sameSet[index]) << index;
    }
}

}  // namespace
}  // namespace ostrevan
