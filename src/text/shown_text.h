// Text from outside (an argument, an input line, a file's first line) shown
// inside a message: control and non-ASCII bytes escaped, long texts cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vtcollect {

// The first `limit` bytes of `text`, each byte outside printable ASCII shown
// as \xHH and a backslash as \\; "..." follows when more was cut.
std::string shown_text(std::string_view text, std::size_t limit = 64);

}  // namespace vtcollect
