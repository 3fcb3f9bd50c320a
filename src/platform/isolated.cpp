#include "platform/isolated.h"

#include "platform/pages.h"
#include "platform/threads.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace ostrevan {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif
#else
constexpr bool kThreadSanitized = false;
#endif

// The child's exit status when an allocation was refused under its memory limit.
constexpr int kOutOfMemoryStatus = 3;

std::atomic<std::uint64_t> childMemory{0};  // 0: not set yet, the default applies
std::atomic<int> childThreads{0};          // the same

// Children whose work is done and who are still giving their memory back (reapWhenEnded).
std::mutex endingMutex;
std::vector<pid_t> endingChildren;

void reapEndedChildren(const std::lock_guard<std::mutex>&) {
    std::erase_if(endingChildren, [](pid_t child) {
        int status = 0;
        return waitpid(child, &status, WNOHANG) != 0;  // ended and reaped, or gone
    });
}

// The address space of this process now, from /proc (its first number counts pages); 0 when it
// cannot be read. Plain system calls: the forked child of a threaded program should not rely on
// the C library's buffered files.
std::uint64_t addressSpaceBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64];
    const ssize_t got = read(fd, text, sizeof text);
    close(fd);
    std::uint64_t pages = 0;
    ssize_t i = 0;
    for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
    return i > 0 ? pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// In the child: limits the address space to what it has plus `bytes`, and makes a refused
// allocation end the child with kOutOfMemoryStatus, even where the library would catch the
// exception and go on.
void limitChildMemory(std::uint64_t bytes) {
    const std::uint64_t now = addressSpaceBytes();
    const rlimit limit{now + bytes, now + bytes};
    if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return;
    std::set_new_handler([] { _exit(kOutOfMemoryStatus); });
}

// In a child of runIsolated: the write end of the pipe to its parent (-1 elsewhere).
int parentChannel = -1;

// The byte that says the child's answer is whole; the other bytes the pipe carries are news.
constexpr std::uint8_t kAnswerWhole = 1;

std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// In the child: blocks of up to 32 MiB come from the heap and freed memory stays there, so that
// the work's buffers that come and go (a parser's, a join's) are made of pages already made
// rather than fresh ones, each of which costs more than filling it.
void keepFreedMemory() {
    constexpr int kLargestFromHeap = 32 << 20;  // the most the C library allows
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

// Writes all of data to fd; false when the system refuses part of it.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// In the child: counts the answer writer's bytes, sizes the memory file fd to them and lets the
// writer write them straight into a shared mapping of it (its pages made where the writer first
// writes); false when
// the file cannot take them or the writer wrote another size the second time. A refused
// allocation of the pages is a refused allocation like any other.
bool writeAnswer(int fd, const AnswerWriter& writer) {
    AnswerSink counted;
    writer(counted);
    const std::size_t size = counted.size();
    if (size == 0) return true;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
    void* room = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (room == MAP_FAILED) {
        if (errno == ENOMEM) throw std::bad_alloc();
        return false;
    }
    AnswerSink sink(static_cast<std::uint8_t*>(room));
    writer(sink);
    return sink.size() == size;
}

}  // namespace

// Maps the whole content of the memory file fd into answer, read-only and its pages mapped at
// once (a copy would fault in and fill as many fresh pages again); false when it cannot be.
bool mapAnswer(int fd, IsolatedAnswer& answer) {
    answer.clear();
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0) return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return true;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    answer.bytes_ = static_cast<const std::uint8_t*>(mapped);
    answer.size_ = size;
    return true;
}

IsolatedAnswer::IsolatedAnswer(IsolatedAnswer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

IsolatedAnswer& IsolatedAnswer::operator=(IsolatedAnswer&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

IsolatedAnswer::~IsolatedAnswer() { clear(); }

void IsolatedAnswer::clear() {
    if (bytes_ != nullptr) munmap(const_cast<std::uint8_t*>(bytes_), size_);
    bytes_ = nullptr;
    size_ = 0;
}

void allocateFromOneHeap() { mallopt(M_ARENA_MAX, 1); }

std::vector<std::thread> makeHeapAhead(std::size_t bytes, int helpers, const std::function<void()>& whenMade) {
    if (kSanitized) {
        if (whenMade) whenMade();
        return {};
    }
    mallopt(M_MMAP_MAX, 0);
    // The whole blocks inside a block of `bytes` that goes straight back to the heap, which keeps
    // it (keepFreedMemory): the next blocks are cut from the same memory.
    void* block = helpers >= 1 && bytes >= kAheadBlockBytes ? std::malloc(bytes) : nullptr;
    if (block == nullptr) {
        if (whenMade) whenMade();
        return {};
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const std::uintptr_t first = (start + kAheadBlockBytes - 1) / kAheadBlockBytes * kAheadBlockBytes;
    const std::size_t whole = (start + bytes - first) / kAheadBlockBytes;
    return makePagesOnThreads(reinterpret_cast<std::byte*>(first), whole, helpers, nullptr, whenMade);
}

void tellParent(WorkerNews news) {
    if (parentChannel < 0) return;
    const auto byte = static_cast<std::uint8_t>(news);
    writeAll(parentChannel, &byte, 1);
}

void endWithParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
}

bool isolatedMemoryLimitWorks() { return !kSanitized; }

std::uint64_t isolatedMemory() {
    const std::uint64_t set = childMemory.load();
    if (set != 0) return set;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const std::uint64_t half = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2 : 0;
    constexpr std::uint64_t kMost = std::uint64_t{4} << 30;
    return half > 0 ? std::min(kMost, half) : kMost;
}

void setIsolatedMemory(std::uint64_t bytes) { childMemory = bytes; }

int isolatedThreadCount() {
    if (kThreadSanitized) return 1;
    const int set = childThreads.load();
    return set != 0 ? set : defaultThreadCount();
}

void setIsolatedThreads(int threads) { childThreads = threads; }

void reapWhenEnded(pid_t child) {
    const std::lock_guard<std::mutex> lock(endingMutex);
    reapEndedChildren(lock);
    endingChildren.push_back(child);
}

bool runIsolated(const std::function<AnswerWriter()>& work, const IsolatedLimits& limits,
                 IsolatedAnswer& result, std::string& reason, const std::atomic<bool>* cancel,
                 const std::function<void(WorkerNews)>& onNews) {
    const int timeoutSeconds = limits.seconds;
    {
        const std::lock_guard<std::mutex> lock(endingMutex);
        reapEndedChildren(lock);
    }
    // The child's answer goes into a memory file that both processes share, in one write; the
    // pipe then carries one byte that says the answer is whole, and closes when the child ends,
    // however it ends.
    const int answer = memfd_create("ostrevan-answer", MFD_CLOEXEC);
    if (answer < 0) {
        reason = "no memory for the worker process's answer";
        return false;
    }
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        close(answer);
        reason = "no pipe for the worker process";
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        endWithParent(parent);
        close(channel[0]);
        parentChannel = channel[1];
        const bool limited = limits.memoryBytes > 0 && isolatedMemoryLimitWorks();
        if (limited) limitChildMemory(limits.memoryBytes);
        keepFreedMemory();
        // Nothing may leave the child but its answer: an exception ends it here. The parent reads
        // the answer as soon as the byte that says it is whole comes, while this process is still
        // giving its memory back.
        try {
            if (!writeAnswer(answer, work()) || !writeAll(channel[1], &kAnswerWhole, 1)) _exit(1);
        } catch (const std::bad_alloc&) {
            _exit(limited ? kOutOfMemoryStatus : 1);
        } catch (...) {
            _exit(1);
        }
        // _exit: no exit handlers, no flushing of the parent's buffered output a second time.
        _exit(0);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        close(answer);
        reason = "no worker process could be started";
        return false;
    }
    result.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool finished = false;  // the child said that its answer is whole, or ended without
    bool whole = false;     // the child said that its answer is whole
    bool cancelled = false;
    constexpr long long kCancelCheckMilliseconds = 50;
    for (;;) {
        cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (cancelled || left.count() <= 0) break;
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), kCancelCheckMilliseconds)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        if (polled == 0) continue;
        std::uint8_t byte;
        const ssize_t got = read(channel[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got == 1 && byte != kAnswerWhole) {
            if (onNews && (byte == static_cast<std::uint8_t>(WorkerNews::kThreadsIdle) ||
                           byte == static_cast<std::uint8_t>(WorkerNews::kThreadsBusy)))
                onNews(static_cast<WorkerNews>(byte));
            continue;
        }
        whole = got == 1;
        finished = got >= 0;
        break;
    }
    close(channel[0]);
    if (!finished) kill(child, SIGKILL);
    const bool read = whole && mapAnswer(answer, result);
    close(answer);
    int status = 0;
    if (whole) {
        reapWhenEnded(child);
    } else {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    const bool exited = WIFEXITED(status);  // rather than killed by a signal
    if (!finished) {
        reason = cancelled ? kCancelledReason : "gave no answer within " + std::to_string(timeoutSeconds) + " s";
        return false;
    }
    if (!whole) {
        reason = exited && WEXITSTATUS(status) == kOutOfMemoryStatus ? "needed more than " + mebibytes(limits.memoryBytes)
                                                                     : "crashed on this file";
        return false;
    }
    if (!read) {
        result.clear();
        reason = "could not hand back its answer";
        return false;
    }
    return true;
}

}  // namespace ostrevan
