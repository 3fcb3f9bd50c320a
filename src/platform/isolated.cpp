#include "platform/isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace ostrevan {

namespace {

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

// The whole content of the memory file fd into result, copied once from a mapping of it; false
// when it cannot be read.
bool readMemoryFile(int fd, std::vector<std::uint8_t>& result) {
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0) return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        result.clear();
        return true;
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(mapped);
    result.assign(bytes, bytes + size);
    munmap(mapped, size);
    return true;
}

}  // namespace

bool runIsolated(const std::function<std::vector<std::uint8_t>()>& work, int timeoutSeconds,
                 std::vector<std::uint8_t>& result, std::string& reason) {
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
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::vector<std::uint8_t> bytes = work();
        // The parent reads the answer as soon as the byte that says it is whole comes, while
        // this process is still giving its memory back. _exit: no exit handlers, no flushing of
        // the parent's buffered output a second time.
        const std::uint8_t whole = 1;
        _exit(writeAll(answer, bytes.data(), bytes.size()) && writeAll(channel[1], &whole, 1) ? 0 : 1);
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
    bool finished = false;  // the child closed its end: it is done, or dead
    bool whole = false;     // the child said that its answer is complete
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        std::uint8_t byte;
        const ssize_t got = read(channel[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        whole = got == 1;
        finished = got >= 0;
        break;
    }
    close(channel[0]);
    if (!finished) kill(child, SIGKILL);
    const bool read = whole && readMemoryFile(answer, result);
    close(answer);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exited = WIFEXITED(status);  // rather than killed by a signal
    if (!finished) {
        reason = "gave no answer within " + std::to_string(timeoutSeconds) + " s";
        return false;
    }
    if (!whole) {
        reason = exited && WEXITSTATUS(status) == 1 ? "could not hand back its answer" : "crashed on this file";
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
