#include "text/shown_text.h"

namespace vtcollect {
namespace {

bool utf8_as_typed = false;

// The length of the UTF-8 character at the start of `text` when it is well
// formed (shortest form, no surrogate, at most U+10FFFF) and safe to show:
// no C1 control, nothing unseen. 0 otherwise.
std::size_t shown_character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3fu);
  }
  const bool shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) ||
                        length == 2;
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool control = code < 0xa0;
  // Marks that reorder the text around them, and characters that show as
  // nothing (a byte-order mark, which a slip names, among them).
  const bool unseen = code == 0x00ad || code == 0x061c || (code >= 0x200b && code <= 0x200f) ||
                      (code >= 0x202a && code <= 0x202e) || (code >= 0x2060 && code <= 0x2069) ||
                      code == 0xfeff;
  if (!shortest || surrogate || code > 0x10ffff || control || unseen) return 0;
  return length;
}

}  // namespace

void show_utf8_as_typed(bool on) { utf8_as_typed = on; }

std::string shown_text(std::string_view text, std::size_t limit) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
    } else if (const std::size_t length = utf8_as_typed ? shown_character(text.substr(i)) : 0;
               length != 0) {
      if (i + length > limit) break;  // never half a character
      shown.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xf];
    }
    ++i;
  }
  if (text.size() > limit) shown += "...";
  return shown;
}

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) n += (static_cast<unsigned char>(ch) & 0xc0u) != 0x80u;
  return n;
}

}  // namespace vtcollect
