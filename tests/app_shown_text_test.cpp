// Outside text made fit to show: window titles in valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "app/shown_text.h"

namespace ostrevan {
namespace {

TEST(ShownText, TitlesBecomeValidUtf8ByteForByte) {
    const std::string bad = "\xef\xbf\xbd";  // U+FFFD
    const struct {
        std::string raw, valid;
    } cases[] = {
        {"cube.3ds - Ostrevan SSE3", "cube.3ds - Ostrevan SSE3"},
        {"\xd1\x87\xd0\xb0\xd0\xb9.obj", "\xd1\x87\xd0\xb0\xd0\xb9.obj"},      // Cyrillic, kept
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},  // 3 and 4 bytes
        {"bad\xff\xfename.obj", "bad" + bad + bad + "name.obj"},             // Latin-1 bytes
        {"caf\xe9", "caf" + bad},                                            // cut short at the end
        {"\xe2\x82.obj", bad + bad + ".obj"},                                // cut short inside
        {"\xc0\xaf", bad + bad},                                             // overlong '/'
        {"\xed\xa0\x80", bad + bad + bad},                                   // a surrogate
        {"\xf4\x90\x80\x80", bad + bad + bad + bad},                         // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.raw), c.valid) << c.raw;
}

}  // namespace
}  // namespace ostrevan
