#include "platform/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace ostrevan {
namespace {

// The guard-page test mode really makes the byte after a block's last page inaccessible. The
// mode is read once per process, so the death test runs in a fresh process that inherits it.
TEST(PlatformPagesDeathTest, GuardPagesTrapAnAccessPastTheLastPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("OSTREVAN_GUARD_PAGES", "1", 1);
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile std::uint8_t*>(allocatePages(kPageSize));
            bytes[kPageSize - 1] = 1;
            bytes[kPageSize] = 1;
        },
        "");
    unsetenv("OSTREVAN_GUARD_PAGES");
}

}  // namespace
}  // namespace ostrevan
