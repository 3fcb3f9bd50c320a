#include "platform/isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace ostrevan {

namespace {

void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

}  // namespace

void endWithParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
}

bool runIsolated(const std::function<std::vector<std::uint8_t>()>& work, int timeoutSeconds,
                 std::vector<std::uint8_t>& result, std::string& reason, const std::atomic<bool>* cancel) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        reason = "no pipe for the worker process";
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        endWithParent(parent);
        close(channel[0]);
        const std::vector<std::uint8_t> bytes = work();
        writeAll(channel[1], bytes.data(), bytes.size());
        // _exit: no exit handlers, no flushing of the parent's buffered output a second time.
        _exit(0);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        reason = "no worker process could be started";
        return false;
    }
    result.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool finished = false;  // the child closed its end: it is done, or dead
    bool cancelled = false;
    constexpr long long kCancelCheckMilliseconds = 50;
    std::uint8_t buffer[65536];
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
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            finished = got == 0;
            break;
        }
        result.insert(result.end(), buffer, buffer + got);
    }
    close(channel[0]);
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) {
        reason = cancelled ? kCancelledReason : "gave no answer within " + std::to_string(timeoutSeconds) + " s";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "crashed on this file";
        return false;
    }
    return true;
}

}  // namespace ostrevan
