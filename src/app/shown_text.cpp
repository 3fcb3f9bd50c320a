#include "app/shown_text.h"

namespace ostrevan {

std::string shownText(const std::string& raw) {
    constexpr std::size_t kShownBytes = 80;
    const std::size_t shown = raw.size() < kShownBytes ? raw.size() : kShownBytes;
    std::string out;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        constexpr char kHex[] = "0123456789abcdef";
        out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
    if (shown < raw.size()) out += "...";
    return out;
}

}  // namespace ostrevan
