// Expected bytes put together from their lines, the way the program ends
// them: file records by CR LF, console records by the CR LF owed before them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace expected_bytes {

// File bytes: every record followed by CR LF.
template <class Lines>
std::string join_records(const Lines& lines) {
  std::string s;
  for (std::string_view line : lines) s.append(line).append("\r\n");
  return s;
}

// Console bytes: the first record starts with CR, the others with CR LF,
// and the line break owed after the last one is not written.
template <class Lines>
std::string join_screen(const Lines& lines) {
  std::string s;
  bool first = true;
  for (std::string_view line : lines) {
    s.append(first ? "\r" : "\r\n").append(line);
    first = false;
  }
  return s;
}

inline std::string records(std::initializer_list<std::string_view> lines) {
  return join_records(lines);
}
inline std::string records(const std::vector<std::string>& lines) { return join_records(lines); }
inline std::string screen(std::initializer_list<std::string_view> lines) {
  return join_screen(lines);
}
inline std::string screen(const std::vector<std::string>& lines) { return join_screen(lines); }

}  // namespace expected_bytes
