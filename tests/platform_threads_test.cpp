// The worker pool: every participant runs every job once, the barrier orders the steps of a job,
// and the threads run at normal priority on the processors the process may use.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <vector>

#include "platform/threads.h"

namespace ostrevan {
namespace {

TEST(WorkerPoolThreads, EveryParticipantRunsEveryJobOnce) {
    for (const int participants : {1, 2, 5, 16}) {
        WorkerPool pool(participants);
        ASSERT_EQ(pool.participants(), participants);
        std::vector<int> runs(static_cast<std::size_t>(participants), 0);
        for (int job = 0; job < 200; ++job) {
            auto count = [&](int index) { ++runs[static_cast<std::size_t>(index)]; };
            pool.run(count);
        }
        for (int index = 0; index < participants; ++index) EXPECT_EQ(runs[index], 200) << index;
    }
}

TEST(WorkerPoolThreads, BarrierLetsEveryParticipantSeeWhatAllWroteBefore) {
    const int participants = 6;
    WorkerPool pool(participants);
    std::vector<int> written(participants), sums(participants);
    for (int round = 1; round <= 50; ++round) {
        auto job = [&](int index) {
            written[index] = round * (index + 1);
            pool.barrier();
            int sum = 0;
            for (int value : written) sum += value;
            pool.barrier();  // nobody writes the next round before all have read this one
            sums[index] = sum;
        };
        pool.run(job);
        for (int index = 0; index < participants; ++index)
            ASSERT_EQ(sums[index], round * participants * (participants + 1) / 2) << "round " << round;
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
    auto job = [&](int index) {
        int policy = -1;
        sched_param parameter{};
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        policies[index] = policy;
        cpu_set_t mine;
        sameSet[index] = pthread_getaffinity_np(pthread_self(), sizeof mine, &mine) == 0 && CPU_EQUAL(&mine, &allowed);
    };
    pool.run(job);
    for (int index = 1; index < 4; ++index) {
        EXPECT_EQ(policies[index], SCHED_OTHER) << index;
        EXPECT_TRUE(sameSet[index]) << index;
    }
}

}  // namespace
}  // namespace ostrevan
