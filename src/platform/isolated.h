#pragma once
// Work done in a copy of this process, so that a crash or an endless loop in it (a library's
// parser on a malformed file) cannot take the program down or freeze it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrevan {

// Runs work in a child process forked from this one and hands back the bytes it returned. The
// child touches nothing of the parent: it only writes its result to a pipe and ends. False with
// a reason when the child could not be started, crashed, or had not finished after
// timeoutSeconds (it is then killed).
bool runIsolated(const std::function<std::vector<std::uint8_t>()>& work, int timeoutSeconds,
                 std::vector<std::uint8_t>& result, std::string& reason);

}  // namespace ostrevan
