#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

struct stat statOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// A replaced file keeps its permissions (a private file stays private), also through a symlink,
// and its owner where the process may set it; a new file gets 0666 less the umask.
TEST(PlatformFiles, ReplacingKeepsPermissionsAndOwnerAndNewFilesFollowTheUmask) {
    const TempFolder temp;
    const fs::path& folder = temp.path;
    const mode_t earlierMask = umask(027);
    const bool privileged = geteuid() == 0;
    for (const mode_t mode : {0600, 0640, 0604, 0755}) {
        const fs::path file = folder / "old.bin";
        std::ofstream(file) << "old";
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        if (privileged) {
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        ASSERT_TRUE(writeWholeFile(file.string(), "new", 3)) << std::oct << mode;
        const struct stat info = statOf(file);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        if (privileged) {
            EXPECT_TRUE(info.st_uid == 65534 && info.st_gid == 65534) << std::oct << mode;
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(readWholeFile(file.string(), bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
        fs::remove(file);
    }

    std::ofstream(folder / "target.bin") << "old";
    ASSERT_EQ(chmod((folder / "target.bin").c_str(), 0600), 0);
    fs::create_symlink("target.bin", folder / "link.bin");
    ASSERT_TRUE(writeWholeFile((folder / "link.bin").string(), "new", 3));
    EXPECT_EQ(statOf(folder / "target.bin").st_mode & 07777, 0600u);

    ASSERT_TRUE(writeWholeFile((folder / "fresh.bin").string(), "new", 3));
    EXPECT_EQ(statOf(folder / "fresh.bin").st_mode & 07777, 0640u);
    umask(earlierMask);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);  // no temporaries
}

// A refused write names the system's reason and leaves the old file: one its owner may not write
// (even where the process could replace it), a folder in the way. A name of 255 bytes, the
// limit, still saves: the temporary file's name is cut to fit.
TEST(PlatformFiles, RefusedWritesSayWhyAndLongNamesSave) {
    const TempFolder temp;
    const fs::path& folder = temp.path;
    const fs::path locked = folder / "locked.bin";
    std::ofstream(locked) << "old";
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    fs::create_directory(folder / "a folder");
    const struct {
        fs::path path;
        const char* reason;
    } refused[] = {{locked, "Permission denied"}, {folder / "a folder", "Is a directory"},
                   {folder / "no folder" / "x.bin", "No such file or directory"}};
    for (const auto& c : refused) {
        std::string reason;
        EXPECT_FALSE(writeWholeFile(c.path.string(), "new", 3, &reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(locked.string(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");

    const fs::path longest = folder / std::string(255, 'n');
    std::string reason;
    ASSERT_TRUE(writeWholeFile(longest.string(), "new", 3, &reason)) << reason;
    ASSERT_TRUE(writeWholeFile(longest.string(), "newer", 5, &reason)) << reason;
    EXPECT_EQ(fs::file_size(longest), 5u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);  // no temporaries
}

}  // namespace
}  // namespace ostrevan
