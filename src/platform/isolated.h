#pragma once
// Work done in a copy of this process, so that a crash or an endless loop in it (a library's
// parser on a malformed file) cannot take the program down or freeze it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

namespace ostrevan {

// Runs work in a child process forked from this one and hands back the bytes it returned. The
// child touches nothing of the parent: it only writes its result to a pipe and ends; it is
// killed when the thread that started it ends (so it never outlives the program). False with a
// reason when the child could not be started, crashed, had not finished after timeoutSeconds,
// or `cancel` (when given; looked at every 50 ms) became true: the child is then killed, and
// the reason for a cancel is kCancelledReason.
bool runIsolated(const std::function<std::vector<std::uint8_t>()>& work, int timeoutSeconds,
                 std::vector<std::uint8_t>& result, std::string& reason,
                 const std::atomic<bool>* cancel = nullptr);

// The reason runIsolated gives for work cancelled on the way.
inline constexpr char kCancelledReason[] = "was cancelled";

// In a child just forked: asks the system to kill it when the thread that forked it ends, and
// ends it at once if that thread (the process `parent`) is already gone. Async-signal-safe.
void endWithParent(pid_t parent);

}  // namespace ostrevan
