#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrevan {

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= 0xffffffffLL;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok = false;  // an error, or the file shrank under us
            else done += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool readFileStart(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                   std::uint64_t& fileSize) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        fileSize = static_cast<std::uint64_t>(info.st_size);
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, maxBytes)));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok = false;
            else done += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size) {
    const std::string temporary = path + ".tmp-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ok = false;
        else done += static_cast<std::size_t>(put);
    }
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(name.data(), path.c_str()) == 0;
    if (!ok) unlink(name.data());
    return ok;
}

}  // namespace ostrevan
