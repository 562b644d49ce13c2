#include "text/wrapped.h"

#include <algorithm>

namespace vtcollect {

std::vector<std::string> wrapped(std::string_view text, std::size_t width,
                                 std::string_view indent, std::size_t whole) {
  std::vector<std::string> lines;
  // Blanks at the start of the text are its own (" ! "); between words the
  // blanks stay as they are (an answer quoted in the text keeps its own):
  // where the line breaks, the break takes the place of one of them, and
  // the others start the next line after the indent.
  const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
  std::size_t at = std::max(first, std::min(whole, text.size()));
  std::string line(text.substr(0, at));
  bool line_has_word = at > first;
  while (at < text.size()) {
    const std::size_t word_start = std::min(text.find_first_not_of(' ', at), text.size());
    const std::size_t word_end = std::min(text.find(' ', word_start), text.size());
    const std::string_view blanks = text.substr(at, word_start - at);
    const std::string_view word = text.substr(word_start, word_end - word_start);
    if (line_has_word && !word.empty() && line.size() + blanks.size() + word.size() > width) {
      lines.push_back(line);
      line = std::string(indent);
      line += blanks.substr(std::min<std::size_t>(1, blanks.size()));
    } else {
      line += blanks;
    }
    line += word;
    line_has_word = line_has_word || !word.empty();
    at = word_end;
  }
  lines.push_back(line);
  return lines;
}

}  // namespace vtcollect
