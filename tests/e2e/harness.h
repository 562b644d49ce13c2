// Runs the real vtcollect binary as an operator would: answers on standard
// input, in a fresh empty directory, and collects everything it leaves.
//
// The program is $VTCOLLECT_PROGRAM (default: the one just built), started
// through $VTCOLLECT_LAUNCHER when set (e.g. wine for the Windows build).
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../expected_bytes.h"

namespace e2e {

struct run_result {
  int exit_code = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  // Every regular file left in the working directory: name -> bytes.
  std::map<std::string, std::string> files;
};

struct run_options {
  // Files to place in the directory before the run: name -> bytes.
  std::map<std::string, std::string> files_before;
  std::vector<std::string> arguments;
  // Run without any standard input at all (closed), instead of `input`.
  bool close_stdin = false;
  // Called with the working directory after `files_before` is placed, for
  // what a plain file cannot be (a directory, a symbolic link).
  std::function<void(const std::filesystem::path&)> prepare;
  // When set, where standard output or error goes instead of being captured,
  // as a shell redirection target: "&-" (closed), "/dev/full".
  std::string stdout_to;
  std::string stderr_to;
};

run_result run_vtcollect(std::string_view input, const run_options& options = {});

// Console bytes of displayed lines (screen) and file bytes (records).
using expected_bytes::records;
using expected_bytes::screen;

// Answers joined with LF, each line ended.
std::string answers(std::initializer_list<std::string_view> lines);

// The first line of standard error (without its line end).
std::string first_line(const std::string& text);

}  // namespace e2e
