// Text from outside (an argument, an input line, a file's first line) shown
// inside a message: control and non-ASCII bytes escaped, long texts cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vtcollect {

// The first `limit` bytes of `text`, each byte outside printable ASCII shown
// as \xHH and a backslash as \\; "..." follows when more was cut.
// Once show_utf8_as_typed(true) was called, a character written in valid
// UTF-8 is shown as typed, unless it is a control character or changes the
// direction of the text; the cut then falls between characters.
std::string shown_text(std::string_view text, std::size_t limit = 64);

// The characters of a text in UTF-8: its bytes but those that continue a
// character.
std::size_t characters(std::string_view text);

// For a console that shows UTF-8 and an operator reading it: the program
// sets it once, before the dialogue, for an operator at such a terminal.
// Off by default: files, pipes and other consoles get the escapes.
void show_utf8_as_typed(bool on);

}  // namespace vtcollect
