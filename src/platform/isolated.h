#pragma once
// Work done in a copy of this process, so that a crash, an endless loop or a runaway allocation
// in it (a library's parser on a malformed file) cannot take the program down or freeze it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <sys/types.h>
#include <string>
#include <thread>
#include <vector>

namespace ostrevan {

// What a child may take: the time it gets and the memory it may take beyond the address space
// it was forked with (0 for no memory limit).
struct IsolatedLimits {
    int seconds = 10;
    std::uint64_t memoryBytes = 0;
};

// The bytes a child handed back: the memory file it wrote them to, mapped read-only into this
// process (no copy is made; its pages are mapped in one go). Empty until runIsolated fills it;
// the mapping goes with the last owner.
class IsolatedAnswer {
public:
    IsolatedAnswer() = default;
    IsolatedAnswer(IsolatedAnswer&& other) noexcept;
    IsolatedAnswer& operator=(IsolatedAnswer&& other) noexcept;
    ~IsolatedAnswer();

    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> bytes() const { return {bytes_, size_}; }
    // Unmaps the bytes; the answer is empty again.
    void clear();

private:
    friend bool mapAnswer(int fd, IsolatedAnswer& answer);
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Where a child's answer is written: with no room, put and take only count the bytes; with room
// (of the size counted), put copies them there in order and take hands out the place for them.
class AnswerSink {
public:
    explicit AnswerSink(std::uint8_t* room = nullptr) : room_(room) {}
    void put(const void* data, std::size_t size) {
        if (room_ != nullptr && size > 0) std::memcpy(room_ + size_, data, size);
        size_ += size;
    }
    // Room for the next `size` bytes, which the caller then writes in full; null while counting.
    std::uint8_t* take(std::size_t size) {
        std::uint8_t* at = room_ != nullptr ? room_ + size_ : nullptr;
        size_ += size;
        return at;
    }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* room_;
    std::size_t size_ = 0;
};

// What a child's work gives back: the code that writes its answer into a sink, run twice (once
// to count, once to write, the same bytes both times).
using AnswerWriter = std::function<void(AnswerSink&)>;

// What a child's work may tell its parent on the way, before its answer (tellParent).
enum class WorkerNews : std::uint8_t {
    kThreadsIdle = 2,  // from now on the work runs on one thread: the others' cores are idle
    kThreadsBusy = 3,  // from now on the work takes all its threads
};

// Runs work in a child process forked from this one and hands back the bytes its writer wrote.
// The writer writes straight into a memory file the parent then maps (no copy on either side).
// The child touches nothing of the parent: it only writes its result to a memory file the two share,
// says through a pipe that it is whole, and ends (a whole answer is taken without waiting for
// that end; the child is reaped by a later call); it is killed when the thread that started it
// ends (so it never outlives the program). False with a reason when the child could not be
// started, crashed, had not finished after limits.seconds (it is then killed), asked for more
// memory than limits.memoryBytes ("needed more than N MiB": its address space is limited, and a
// refused allocation ends it), or `cancel` (when given; looked at every 50 ms) became true: the
// child is then killed, and the reason for a cancel is kCancelledReason.
// Each piece of news the child tells on the way (tellParent) is handed to onNews (when given) on
// the calling thread as it comes, before the answer.
bool runIsolated(const std::function<AnswerWriter()>& work, const IsolatedLimits& limits,
                 IsolatedAnswer& result, std::string& reason, const std::atomic<bool>* cancel = nullptr,
                 const std::function<void(WorkerNews)>& onNews = {});

// In the work of a runIsolated child, on any of its threads: tells the parent `news`. Does
// nothing elsewhere.
void tellParent(WorkerNews news);

// The reason runIsolated gives for work cancelled on the way.
inline constexpr char kCancelledReason[] = "was cancelled";

// In a child just forked: asks the system to kill it when the thread that forked it ends, and
// ends it at once if that thread (the process `parent`) is already gone. Async-signal-safe.
void endWithParent(pid_t parent);

// False in builds whose sanitizers reserve terabytes of address space: there a memory limit
// would refuse every child, so runIsolated leaves it off.
bool isolatedMemoryLimitWorks();

// The memory the importer and the image decoder children may take: the smaller of 4 GiB and half
// the physical memory until setIsolatedMemory (--import-memory) sets it, once at start-up.
std::uint64_t isolatedMemory();
void setIsolatedMemory(std::uint64_t bytes);

// The threads a child may start for its work: the count setIsolatedThreads (--threads) sets, else
// defaultThreadCount(). One in builds with ThreadSanitizer, which ends a child forked from a
// threaded process as soon as it starts a thread.
int isolatedThreadCount();
void setIsolatedThreads(int threads);

// At start-up, before a second thread allocates: every thread allocates from the one heap of
// the C library, so that a child forked from any thread works in the heap makeHeapAhead fills.
void allocateFromOneHeap();

// In the work of a runIsolated child (whose heap keeps the memory it frees), before it
// allocates: makes the pages of the next `bytes` of the heap on `helpers` threads of their own
// while the caller goes on, so that the blocks the work then takes on the calling thread (a
// parser's, which runs on one thread and would otherwise fault in every page of its memory
// itself, one at a time) find their pages made. From the call on, every block comes from the
// heap. Gives back the helpers, to be detached or joined; none in sanitizer builds, whose
// allocators keep heaps of their own. whenMade (when given) is called once the pages are made,
// on the helper that made the last of them, or on the caller when there are none to make.
std::vector<std::thread> makeHeapAhead(std::size_t bytes, int helpers, const std::function<void()>& whenMade = {});

// Takes a child process whose work is done (it said so) but that may still be ending, to be reaped
// once it has ended, without waiting for it: each call, and each runIsolated, reaps those that
// have. The caller no longer waits for the child.
void reapWhenEnded(pid_t child);

}  // namespace ostrevan
