#include "text/wrapped.h"

#include <algorithm>
#include <cctype>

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

std::vector<std::string> beside(std::string_view head, std::string_view text,
                                std::size_t width) {
  std::vector<std::string> lines =
      wrapped(text, width > head.size() ? width - head.size() : 1, "");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].insert(0, i == 0 ? std::string(head) : std::string(head.size(), ' '));
  }
  return lines;
}

namespace {

bool is_unit(std::string_view word) {
  const std::string_view unit = word.substr(0, word.find_first_of(",.;:)"));
  return unit == "K" || unit == "K/h" || unit == "s" || unit == "h" || unit == "mn";
}

}  // namespace

std::vector<std::string> fitted(std::string_view text, std::string_view indent,
                                std::size_t together) {
  // The blank before a unit is held by a mark that is no blank, put back
  // after; text from outside is shown with the control byte it is escaped.
  constexpr char held = '\x1f';
  std::string glued(text);
  for (std::size_t at = glued.find(' '); at != std::string::npos; at = glued.find(' ', at + 1)) {
    const std::size_t next = std::min(glued.find(' ', at + 1), glued.size());
    if (at > 0 && std::isdigit(static_cast<unsigned char>(glued[at - 1])) != 0 &&
        is_unit(std::string_view(glued).substr(at + 1, next - at - 1))) {
      glued[at] = held;
    }
  }
  std::vector<std::string> lines =
      wrapped(glued, screen_width, indent, together <= screen_width ? together : 0);
  for (std::string& line : lines) std::replace(line.begin(), line.end(), held, ' ');
  return lines;
}

}  // namespace vtcollect
