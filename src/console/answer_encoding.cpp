/*
 * Tells the encoding of a whole answer file from its start, first by a byte-order mark, then by
 * where zero bytes fall in the first 64 bytes, and words the refusal for UTF-16.
 */
#include "console/answer_encoding.h"

#include <algorithm>
#include <cstddef>

namespace vtcollect {

encoding encoding_of(std::string_view input) {
  if (input.starts_with(utf8_mark)) return encoding::utf8_with_mark;
  if (input.starts_with("\xFF\xFE")) return encoding::utf16le;
  if (input.starts_with("\xFE\xFF")) return encoding::utf16be;
  // Without a mark: every other byte of the first characters (two at
  // least) is 0, which no line of answers has.
  const std::size_t n = std::min<std::size_t>(input.size(), 64) & ~std::size_t{1};
  // The count is rounded down to whole byte pairs, so 5 bytes give 4; with fewer than 4, even "1"
  // in unmarked UTF-16 counts as plain.
  if (n < 4) return encoding::plain;
  bool even_zero = true, odd_zero = true, even_text = false, odd_text = false;
  for (std::size_t i = 0; i < n; ++i) {
    const bool zero = input[i] == '\0';
    if (i % 2 == 0) {
      even_zero = even_zero && zero;
      even_text = even_text || !zero;
    } else {
      odd_zero = odd_zero && zero;
      odd_text = odd_text || !zero;
    }
  }
  // "90" as 39 00 30 00 has its zeros at odd offsets, so it is little-endian; requiring text in
  // the other half leaves all-zero input plain.
  if (odd_zero && even_text) return encoding::utf16le;
  if (even_zero && odd_text) return encoding::utf16be;
  return encoding::plain;
}

// Any value but utf16be is worded as little-endian, so call it only for the two UTF-16 encodings.
std::string utf16_refusal_text(encoding e) {
  const std::string_view which = e == encoding::utf16be ? "big-endian" : "little-endian";
  return "vtcollect: --batch: the input is UTF-16 text (" + std::string(which) +
         "), which is not read; accepted: plain text, one answer per line (in Notepad: "
         "Save As, Encoding \"ANSI\" or \"UTF-8\"; in PowerShell: ... | Out-File -Encoding "
         "ascii answers, since > writes UTF-16).";
}

}  // namespace vtcollect
