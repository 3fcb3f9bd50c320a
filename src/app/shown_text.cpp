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

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    // The lead byte gives the length and the range of the second byte (no overlong forms, no
    // surrogates, nothing past U+10FFFF); the others are 0x80..0xbf.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead == 0xe0) length = 3, low = 0xa0;
    else if (lead == 0xed) length = 3, high = 0x9f;
    else if (lead >= 0xe1 && lead <= 0xef) length = 3;
    else if (lead == 0xf0) length = 4, low = 0x90;
    else if (lead == 0xf4) length = 4, high = 0x8f;
    else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
    if (length == 0 || text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

}  // namespace

std::string validUtf8(const std::string& raw) {
    std::string out;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t length = sequenceLength(raw, at);
        if (length == 0) {
            out += "\xef\xbf\xbd";
            ++at;
        } else {
            out.append(raw, at, length);
            at += length;
        }
    }
    return out;
}

}  // namespace ostrevan
