#include "platform/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace ostrevan {

namespace {

// Opens path for reading when it is a regular file, and gives its size; -1 otherwise. The open
// does not block, so a FIFO without a writer is refused at once instead of waiting for one.
int openRegularFile(const std::string& path, std::size_t& size) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

// Reads exactly bytes.size() bytes from fd. False on an error or when the file ends first.
bool readExactly(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads `count` bytes from the start of an open regular file and closes it.
bool readAndClose(int fd, std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.resize(count);
    const bool ok = readExactly(fd, bytes);
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

// The file a write to path replaces: path itself when nothing or a regular file is there, the
// file a symlink leads to when that is a regular file; nothing, with the reason, for anything else.
std::optional<std::string> replaceableTarget(const std::string& path, std::string& reason) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return path;
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string target = path;
    if (S_ISLNK(info.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            reason = std::strerror(errno);
            return std::nullopt;
        }
        target = resolved;
        std::free(resolved);
        if (stat(target.c_str(), &info) != 0) {
            reason = std::strerror(errno);
            return std::nullopt;
        }
    }
    if (S_ISDIR(info.st_mode)) reason = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode)) reason = "not a regular file";
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return target;
}

// The temporary file's name beside target: target's own name cut so that with the suffix it
// stays within the folder's name limit, then ".tmp-" and 16 random hex digits.
std::string temporaryName(const std::string& target, std::uint64_t random) {
    constexpr std::size_t kNameLimit = 255, kSuffixBytes = 21;
    const std::size_t slash = target.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t nameBytes = std::min(target.size() - nameStart, kNameLimit - kSuffixBytes);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016" PRIx64, random);
    return target.substr(0, nameStart + nameBytes) + suffix;
}

// Creates a new file for writing next to `target` under a random name, with `mode` less the
// umask; -1 when that fails (errno says why). O_EXCL never opens a file or a link that is
// already there.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        name = temporaryName(target, random);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// writeWholeFile with the reason always taken: the system's words for the first step that
// failed.
bool writeReplacing(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    const std::optional<std::string> target = replaceableTarget(path, reason);
    if (!target) return false;
    // A replacement starts private and takes the old file's permissions (and its owner and
    // group where the process may set them) before any data goes in; a new file gets the usual
    // 0666 less the umask. A file its owner may not write is refused as a write in place would
    // be, even where this process could replace it (root, or the folder's owner).
    struct stat old;
    const bool replacing = stat(target->c_str(), &old) == 0;
    if (replacing && ((old.st_mode & S_IWUSR) == 0 || access(target->c_str(), W_OK) != 0)) {
        reason = std::strerror(EACCES);
        return false;
    }
    std::string name;
    const int fd = createTemporary(*target, replacing ? 0600 : 0666, name);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    int failure = 0;  // the errno of the first step that failed
    const auto check = [&failure](bool done) {
        if (!done && failure == 0) failure = errno != 0 ? errno : EIO;
        return done;
    };
    if (replacing) {
        [[maybe_unused]] const bool ownerKept =
            fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
        check(fchmod(fd, old.st_mode & 0777) == 0);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (failure == 0 && done < size) {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;
        if (check(put > 0)) done += static_cast<std::size_t>(put);
    }
    check(fsync(fd) == 0);
    check(close(fd) == 0);
    if (failure == 0) check(rename(name.c_str(), target->c_str()) == 0);
    if (failure == 0) return true;
    unlink(name.c_str());
    reason = std::strerror(failure);
    return false;
}

}  // namespace

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}

std::uint64_t fileBytes(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::string regularFileProblem(const std::string& path, std::uint64_t maxBytes) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a file";
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return false;
    if (size > kMaxWholeFileBytes) {
        close(fd);
        return false;
    }
    return readAndClose(fd, size, bytes);
}

bool readFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return false;
    if (size < count) {
        close(fd);
        return false;
    }
    return readAndClose(fd, count, bytes);
}

bool readLines(const std::string& path, std::size_t maxBytes, std::size_t maxLineBytes, std::string& text) {
    text.clear();
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    std::size_t lineStart = 0;  // where the last, unfinished line begins
    bool ok = true;
    while (text.size() <= maxBytes && text.size() - lineStart <= maxLineBytes) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        const std::size_t newline = std::string_view(buffer, static_cast<std::size_t>(got)).rfind('\n');
        if (newline != std::string_view::npos) lineStart = text.size() + newline + 1;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!standardInput) close(fd);
    if (!ok) text.clear();
    return ok;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string* reason) {
    std::string why;
    const bool ok = writeReplacing(path, data, size, why);
    if (!ok && reason) *reason = why;
    return ok;
}

}  // namespace ostrevan
