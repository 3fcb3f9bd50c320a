#pragma once
// Short-lived worker threads: created suspended, given a priority and an affinity, resumed, and
// all joined by one wait.
#include <cstdint>

namespace ostrevan {

struct WorkerThread {
    void (*body)(void* argument) = nullptr;
    void* argument = nullptr;
    std::uint32_t affinityMask = 0;  // bit n: processor n; 0 keeps the default
    bool timeCritical = false;       // highest priority the system allows
    unsigned long handle = 0;        // the running thread, while started
    bool started = false;
};

// Prepares a worker; it runs nothing until resumeWorker.
void createWorker(WorkerThread& worker, void (*body)(void*), void* argument);

// Asks for the highest priority; ignored where the system refuses.
void setWorkerTimeCritical(WorkerThread& worker);

// Asks for the processors in `mask`; a mask naming a processor the machine lacks is refused and
// the worker keeps its default affinity.
void setWorkerAffinity(WorkerThread& worker, std::uint32_t mask);

// Starts the worker. If the system cannot start a thread, the body runs on the calling thread.
void resumeWorker(WorkerThread& worker);

// Waits for all `count` workers, then releases them.
void waitAllWorkers(WorkerThread* workers, int count);

}  // namespace ostrevan
