// Text for the operator's screen in lines of at most a given width: broken
// at blanks, the lines after the first indented. A word longer than a line
// stays whole, on a line of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vtcollect {

// The widest line the program adds at a terminal: 79 columns, so that an
// 80-column window never wraps it on its own.
inline constexpr std::size_t screen_width = 79;

// The first `whole` characters stay together on the first line (a marker
// and the answer it quotes, blanks and all).
std::vector<std::string> wrapped(std::string_view text, std::size_t width = screen_width,
                                 std::string_view indent = "   ", std::size_t whole = 0);

// `text` after `head` on the first line, broken at its blanks to fit
// `width`, the lines after going on under its start ("   1  " and an
// answer, a comment after its answer).
std::vector<std::string> beside(std::string_view head, std::string_view text,
                                std::size_t width = screen_width);

// wrapped() at the screen's width, for the lines of plans and diagnostics:
// a unit ("K", "K/h;", "s,", "h", "mn") stays on the line of the number
// before it, and the first `together` characters stay on the first line
// only as long as they fit it.
std::vector<std::string> fitted(std::string_view text, std::string_view indent,
                                std::size_t together = 0);

}  // namespace vtcollect
