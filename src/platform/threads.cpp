#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace ostrevan {

namespace {

void* runBody(void* raw) {
    auto* worker = static_cast<WorkerThread*>(raw);
    worker->body(worker->argument);
    return nullptr;
}

bool maskFitsMachine(std::uint32_t mask) {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    for (int bit = 0; bit < 32; ++bit)
        if ((mask >> bit & 1u) && bit >= processors) return false;
    return mask != 0;
}

}  // namespace

void createWorker(WorkerThread& worker, void (*body)(void*), void* argument) {
    worker = WorkerThread{};
    worker.body = body;
    worker.argument = argument;
}

void setWorkerTimeCritical(WorkerThread& worker) { worker.timeCritical = true; }

void setWorkerAffinity(WorkerThread& worker, std::uint32_t mask) {
    worker.affinityMask = maskFitsMachine(mask) ? mask : 0;
}

void resumeWorker(WorkerThread& worker) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (worker.affinityMask != 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int bit = 0; bit < 32; ++bit)
            if (worker.affinityMask >> bit & 1u) CPU_SET(bit, &set);
        pthread_attr_setaffinity_np(&attributes, sizeof set, &set);
    }
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, runBody, &worker);
    if (failed && worker.affinityMask != 0) {
        // The system may refuse the affinity (a restricted cpuset): run where it puts us.
        pthread_attr_destroy(&attributes);
        pthread_attr_init(&attributes);
        failed = pthread_create(&thread, &attributes, runBody, &worker);
    }
    pthread_attr_destroy(&attributes);
    if (failed) {
        worker.body(worker.argument);
        return;
    }
    if (worker.timeCritical) {
        // Real-time priority needs privileges most users lack; a refusal keeps the default.
        sched_param parameter{};
        parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(thread, SCHED_FIFO, &parameter);
    }
    worker.handle = static_cast<unsigned long>(thread);
    worker.started = true;
}

void waitAllWorkers(WorkerThread* workers, int count) {
    for (int i = 0; i < count; ++i) {
        if (workers[i].started) pthread_join(static_cast<pthread_t>(workers[i].handle), nullptr);
        workers[i].started = false;
        workers[i].handle = 0;
    }
}

}  // namespace ostrevan
