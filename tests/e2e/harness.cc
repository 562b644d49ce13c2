#include "harness.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// mkdtemp: tests run in parallel processes, and no two may share a directory.
fs::path fresh_directory() {
  std::string pattern = (fs::temp_directory_path() / "vtcollect-e2e.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a directory for the run: " + pattern);
  }
  const fs::path dir = pattern;
  fs::create_directory(dir / "work");
  return dir;
}

const char* launcher() {
  const char* l = std::getenv("VTCOLLECT_LAUNCHER");
  return l != nullptr && *l != '\0' ? l : nullptr;
}

std::string program() {
  if (const char* p = std::getenv("VTCOLLECT_PROGRAM"); p != nullptr && *p != '\0') return p;
  return VTCOLLECT_DEFAULT_PROGRAM;
}

run_result run_once(std::string_view input, const run_options& options) {
  const fs::path dir = fresh_directory();
  const fs::path work = dir / "work";
  for (const auto& [name, bytes] : options.files_before) write_file(work / name, bytes);
  if (options.prepare) options.prepare(work);
  write_file(dir / "stdin", input);

  std::string command = "cd " + shell_quote(work.string()) + " && ";
  if (launcher() != nullptr) command += std::string(launcher()) + " ";
  command += shell_quote(program());
  for (const std::string& a : options.arguments) command += " " + shell_quote(a);
  command += options.close_stdin ? " <&-" : " < " + shell_quote((dir / "stdin").string());
  command += " >" + (options.stdout_to.empty() ? shell_quote((dir / "stdout").string())
                                               : options.stdout_to);
  command += " 2>" + (options.stderr_to.empty() ? shell_quote((dir / "stderr").string())
                                                : options.stderr_to);

  const int raw = std::system(command.c_str());
  run_result r;
  r.exit_code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(dir / "stdout");
  r.err = read_file(dir / "stderr");
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      r.files[entry.path().filename().string()] = read_file(entry.path());
    }
  }
  fs::remove_all(dir);
  return r;
}

// The program itself never ends silently: it writes the banner (or its
// diagnostic) before anything else. Status 1 with no byte on either stream
// means the launcher failed to start it: wine has done so, rarely, on a
// loaded machine. Such a start is tried again, and said so in the test log.
bool launch_failed(const run_result& r, const run_options& options) {
  return launcher() != nullptr && options.stdout_to.empty() && options.stderr_to.empty() &&
         r.exit_code == 1 && r.out.empty() && r.err.empty();
}

}  // namespace

run_result run_vtcollect(std::string_view input, const run_options& options) {
  run_result r = run_once(input, options);
  for (int retry = 1; retry <= 2 && launch_failed(r, options); ++retry) {
    std::cerr << "[harness] " << launcher() << " started nothing (status 1, no output); retry "
              << retry << "\n";
    r = run_once(input, options);
  }
  return r;
}


std::string answers(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view line : lines) {
    s += line;
    s += '\n';
  }
  return s;
}

std::string first_line(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

}  // namespace e2e
