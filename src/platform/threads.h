#pragma once
// A pool of worker threads started once and released for one job at a time. The calling thread
// takes part as participant 0, so a pool of one participant runs every job on the caller. The
// threads run at normal priority, each allowed only on the processors the process may use.
#include <pthread.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrevan {

inline constexpr int kMaxThreads = 64;

// The number of processors in the process's affinity set (at least 1).
int usableProcessorCount();

// The thread count used when none is given: the usable processors, at most 32.
int defaultThreadCount();

class WorkerPool {
public:
    // Starts participants - 1 threads (participants 1..kMaxThreads). A thread the system refuses
    // to start leaves the pool smaller; participants() tells how many take part.
    explicit WorkerPool(int participants);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int participants() const { return count_; }

    // Calls job(index) once for every participant index 0 .. participants() - 1, index 0 on the
    // calling thread, and returns when every call has returned. Not reentrant.
    template <class Job>
    void run(Job& job) {
        runJob([](void* raw, int index) { (*static_cast<Job*>(raw))(index); }, &job);
    }

    // Inside a job only: returns when every participant has reached it.
    void barrier();

private:
    void runJob(void (*body)(void*, int), void* argument);
    static void* threadMain(void* raw);
    void workerLoop(int index);

    struct Start {
        WorkerPool* pool;
        int index;
    };

    int count_ = 1;
    std::vector<pthread_t> threads_;
    std::vector<Start> starts_;
    void (*body_)(void*, int) = nullptr;
    void* argument_ = nullptr;
    bool stopping_ = false;                    // written before the last generation step
    std::atomic<std::uint32_t> generation_{0};  // one step per job released
    std::atomic<std::uint32_t> remaining_{0};   // workers still in the current job
    std::unique_ptr<std::barrier<>> sync_;
};

}  // namespace ostrevan
