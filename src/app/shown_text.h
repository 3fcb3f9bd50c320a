#pragma once
// Outside text (script lines, command-line arguments, paths) as a message shows it.
#include <string>

namespace ostrevan {

// At most the first 80 bytes of `raw` (then "..."), every byte outside printable ASCII and the
// backslash written as \xHH, so that a long or binary text can neither flood nor steer the
// terminal.
std::string shownText(const std::string& raw);

// `raw` as valid UTF-8, which the desktop wants for a window title: every byte that does not
// belong to a well-formed sequence (a file name in another encoding) becomes U+FFFD.
std::string validUtf8(const std::string& raw);

}  // namespace ostrevan
