// The text encodings an answer file may come in: what Notepad and
// PowerShell write, judged from the first bytes of the whole input.
#pragma once

#include <string>
#include <string_view>

namespace vtcollect {

// The text encoding of a whole answer file, judged from its first bytes.
enum class encoding { plain, utf8_with_mark, utf16le, utf16be };
encoding encoding_of(std::string_view input);

// The refusal of an answer file in UTF-16, naming the encoding and how to
// save it as plain text.
std::string utf16_refusal_text(encoding e);

// Three bytes that Notepad puts at the start of a file saved as "UTF-8".
inline constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

}  // namespace vtcollect
