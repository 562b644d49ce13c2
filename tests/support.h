// What the unit and end-to-end tests share to read what the program leaves:
// bytes cut into records at CR LF (or into lines at LF), a record found by its
// position, the names of the files of a run, and the fixed diagnostics.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The pieces of `bytes` cut after every `end`, each without its end. Bytes
// after the last `end` are a fault: reported, and kept as a last piece.
inline std::vector<std::string> split_at(std::string_view bytes, std::string_view end) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = bytes.find(end, start)) != std::string_view::npos;
       start = at + end.size()) {
    pieces.emplace_back(bytes.substr(start, at - start));
  }
  if (start < bytes.size()) {
    ADD_FAILURE() << "bytes after the last line end: "
                  << testing::PrintToString(bytes.substr(start));
    pieces.emplace_back(bytes.substr(start));
  }
  return pieces;
}

// The records of file or console bytes: every record ended by CR LF. A CR or
// LF alone is part of its record.
inline std::vector<std::string> split_records(std::string_view bytes) {
  return split_at(bytes, "\r\n");
}

// The lines of a text whose lines end with LF alone (a script carried over in
// ASCII mode, what a shell writes).
inline std::vector<std::string> split_lines(std::string_view text) { return split_at(text, "\n"); }

// Record `index` (from 0) of `bytes`, without its CR LF; a fault when there
// is no such record.
inline std::string record_at(std::string_view bytes, std::size_t index) {
  const std::vector<std::string> records = split_records(bytes);
  if (index >= records.size()) {
    ADD_FAILURE() << "no record " << index << " among " << records.size();
    return "";
  }
  return records[index];
}

inline std::string first_record(std::string_view bytes) { return record_at(bytes, 0); }

// Every byte of a file; empty when there is no such file.
inline std::string read_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names of the files of a run (a map from name to bytes).
template <class Files>
std::set<std::string> names_of(const Files& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// The diagnostic of the console input ending while an answer is awaited.
inline constexpr std::string_view end_of_input_diagnostic =
    "An endfile record was detected in a READ statement (unit=5).";

// The diagnostic of a character that no number may hold, shown as typed.
inline std::string invalid_character_diagnostic(char shown) {
  return "Invalid decimal character " + std::string(1, shown) + " was detected (unit=5).";
}

}  // namespace test_support
