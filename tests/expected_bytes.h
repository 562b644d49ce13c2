// Expected bytes put together from their lines, the way the program ends
// them: file records by CR LF, console records by the CR LF owed before them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace expected_bytes {

using lines = std::vector<std::string>;

// The lines of `blocks`, one block after the other.
inline lines join(std::initializer_list<lines> blocks) {
  lines all;
  for (const lines& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

// File bytes: every record followed by CR LF.
template <class Lines>
std::string join_records(const Lines& lines) {
  std::string s;
  for (std::string_view line : lines) s.append(line).append("\r\n");
  return s;
}

// Console bytes of records shown after others: each starts with the CR LF
// owed since the record before it.
template <class Lines>
std::string join_screen_continued(const Lines& lines) {
  std::string s;
  for (std::string_view line : lines) s.append("\r\n").append(line);
  return s;
}

// Console bytes: the first record starts with CR, the others with CR LF,
// and the line break owed after the last one is not written.
template <class Lines>
std::string join_screen(const Lines& lines) {
  const std::string s = join_screen_continued(lines);
  return s.empty() ? s : "\r" + s.substr(2);
}

inline std::string records(std::initializer_list<std::string_view> lines) {
  return join_records(lines);
}
inline std::string records(const lines& lines) { return join_records(lines); }
inline std::string screen(std::initializer_list<std::string_view> lines) {
  return join_screen(lines);
}
inline std::string screen(const lines& lines) { return join_screen(lines); }
inline std::string screen_continued(std::initializer_list<std::string_view> lines) {
  return join_screen_continued(lines);
}
inline std::string screen_continued(const lines& lines) { return join_screen_continued(lines); }

}  // namespace expected_bytes
