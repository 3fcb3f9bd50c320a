/*
 * Starts a fixed set of threads and hands them one job at a time through two atomics. Releasing a
 * job publishes its state word and then steps the generation, which wakes the workers; each one
 * counts itself into that word before calling the body and out of it afterwards. The caller runs
 * the body too, closes the job to latecomers and sleeps until the count drains. Separately, a
 * counter of finished pieces lets threads meet between stages.
 */
#include "platform/threads.h"

#include <emmintrin.h>
#include <sched.h>

#include <algorithm>

namespace ostrevan {

namespace {

constexpr int kSpinsBeforeSleep = 2000;

cpu_set_t allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // An empty set stands for failure: the count then falls back to 1 and new threads get no
    // affinity attribute.
    if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
    return set;
}

}  // namespace

int usableProcessorCount() {
    const cpu_set_t set = allowedProcessors();
    return std::max(1, CPU_COUNT(&set));
}

int defaultThreadCount() { return std::min(usableProcessorCount(), kMaxDefaultThreads); }

bool finishPiece(std::atomic<std::uint32_t>& done, std::uint32_t total) {
    // fetch_add returns the value before the addition, so with a total of 4 only the call that
    // reads 3 returns true.
    if (done.fetch_add(1, std::memory_order_acq_rel) + 1 != total) return false;
    done.notify_all();
    return true;
}

void waitForPieces(const std::atomic<std::uint32_t>& done, std::uint32_t total) {
    for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
        if (done.load(std::memory_order_acquire) >= total) return;
        _mm_pause();
    }
    for (std::uint32_t seen = done.load(std::memory_order_acquire); seen < total;
         seen = done.load(std::memory_order_acquire))
        done.wait(seen, std::memory_order_acquire);
}

WorkerPool::WorkerPool(int participants) {
    const int wanted = std::clamp(participants, 1, kMaxThreads);
    const cpu_set_t allowed = allowedProcessors();
    threads_.reserve(static_cast<std::size_t>(wanted - 1));
    // Each thread gets a pointer to its element, so the vector must never reallocate while threads
    // are starting.
    starts_.reserve(static_cast<std::size_t>(wanted - 1));
    for (int index = 1; index < wanted; ++index) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // Normal time-sharing priority whatever the caller runs at, and only the processors the
        // process may use (a thread inherits its creator's set, which may be narrower).
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
        sched_param normal{};
        pthread_attr_setschedparam(&attributes, &normal);
        if (CPU_COUNT(&allowed) > 0) pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
        starts_.push_back(Start{this, index});
        pthread_t thread;
        const int failed = pthread_create(&thread, &attributes, threadMain, &starts_.back());
        pthread_attr_destroy(&attributes);
        if (failed) {
            starts_.pop_back();
            break;
        }
        threads_.push_back(thread);
    }
    count_ = static_cast<int>(threads_.size()) + 1;
    for (std::uint32_t seen = waiting_.load(std::memory_order_acquire); seen < threads_.size();
         seen = waiting_.load(std::memory_order_acquire))
        waiting_.wait(seen, std::memory_order_acquire);
}

WorkerPool::~WorkerPool() {
    if (threads_.empty()) return;
    // Relaxed is enough because the release step of generation_ below publishes the flag to
    // workers that acquire it.
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void* WorkerPool::threadMain(void* raw) {
    const Start start = *static_cast<Start*>(raw);
    start.pool->workerLoop(start.index);
    return nullptr;
}

void WorkerPool::workerLoop(int index) {
    std::uint32_t seen = 0;
    waiting_.fetch_add(1, std::memory_order_release);
    waiting_.notify_all();
    for (;;) {
        // A frame releases the pool a few times in quick succession: look for the next job a
        // little while (some tens of microseconds) before sleeping on the futex.
        for (int spin = 0; spin < kSpinsBeforeSleep && generation_.load(std::memory_order_relaxed) == seen; ++spin)
            _mm_pause();
        generation_.wait(seen, std::memory_order_acquire);
        // Reads the generation afresh, as several jobs may have passed; a late worker goes
        // straight to the newest.
        seen = generation_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) return;
        // Enter the job of this generation, unless the caller has closed it already.
        const auto open = [&](std::uint64_t state) { return state >> 32 == seen && !(state & kClosed); };
        std::uint64_t state = state_.load(std::memory_order_acquire);
        // A failed exchange reloads state, so a job closed or replaced meanwhile ends the loop
        // without entry.
        while (open(state) &&
               !state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
        if (!open(state)) continue;
        body_(argument_, index);
        // The last worker out of a closed job wakes the caller: a low half of 0x80000001 drops to
        // 0x80000000.
        if (((state_.fetch_sub(1, std::memory_order_acq_rel) - 1) & 0xffffffffu) == kClosed) state_.notify_all();
    }
}

void WorkerPool::runJob(void (*body)(void*, int), void* argument) {
    if (count_ == 1) {
        body(argument, 0);
        return;
    }
    body_ = body;
    argument_ = argument;
    const std::uint64_t job = static_cast<std::uint64_t>(generation_.load(std::memory_order_relaxed) + 1) << 32;
    // Stored before the generation steps; otherwise a woken worker could find the previous, closed
    // state and skip this job.
    state_.store(job, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    body(argument, 0);
    // Closing and reading the count are one atomic step, so no worker can slip in between. With
    // two still inside, the low half is 0x80000002 and the caller waits.
    for (std::uint64_t state = state_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed; state != (job | kClosed);
         state = state_.load(std::memory_order_acquire))
        state_.wait(state, std::memory_order_acquire);
}

}  // namespace ostrevan
