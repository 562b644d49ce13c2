// Whole runs of vtcollect on arbitrary console input, in-process, inside a
// scratch directory of their own. Whatever the operator types, a run must end
// with a normal end or an input error (status 0, 4, 8 or 12) and leave
// well-formed files; a dry run of the same input must end alike and leave the
// directory as it was; batch answers must be refused (status 3, one line,
// no file) or give exactly the files of the plain run; and every TK_input of
// a normal end must read back as an answer record, and --answers-from on it,
// beside the run's files, must print it, change nothing and say each line
// under its name. The same input typed at a
// terminal (the guided dialogue) must end as a plain run of the lines it
// took, without the slips it asked again, and leave the same files; that
// plain run names no slip. Anything else aborts, so that libFuzzer keeps the
// input.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "companion_files/input_file_reader.h"
#include "answers/repeated_answers.h"
#include "console/discarding_buffer.h"
#include "answers/answers_from.h"
#include "run/run_sequence.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* file_names[] = {
    "nkcd.cmd",         "manip.kccd",       "TK_HTML.buf",         "TK_denzo_x.buf",
    "TK_denzo_out.buf", "TK_dirax_out.buf", "TK_nprocess_out.buf", "TK_input",
};

fs::path scratch;

[[noreturn]] void stop_with(std::string_view problem, std::string_view detail) {
  std::fprintf(stderr, "vtcollect_fuzz: %.*s\n%.*s\n", static_cast<int>(problem.size()),
               problem.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard error without the warnings of slips and the notes on the plan,
// which follow the diagnostics and come before the last line of a failed
// run, that no file was changed.
std::string without_warnings(std::string_view err) {
  constexpr std::string_view unchanged = "vtcollect: no file was changed\r\n";
  const std::size_t at = std::min(err.find("vtcollect: warning: "), err.find("vtcollect: note: "));
  if (at == std::string_view::npos) return std::string(err);
  std::string_view warnings = err.substr(at);
  const bool failed = ends_with(warnings, unchanged);
  if (failed) warnings.remove_suffix(unchanged.size());
  for (std::size_t line = 0; line < warnings.size(); line = warnings.find("\r\n", line) + 2) {
    if (!(starts_with(warnings.substr(line), "vtcollect: warning: ") ||
          starts_with(warnings.substr(line), "vtcollect: note: ")) ||
        warnings.find("\r\n", line) == std::string_view::npos) {
      stop_with("warnings that are not whole lines after the diagnostics", err);
    }
  }
  return std::string(err.substr(0, at)) + (failed ? std::string(unchanged) : "");
}

// The first diagnostic line must fit the exit status.
void check_diagnostic(int code, const std::string& all_of_err) {
  const std::string err(without_warnings(all_of_err));
  if (code == 0) {
    if (!err.empty()) stop_with("a normal end wrote to standard error", err);
    return;
  }
  if (err.empty() || !ends_with(err, "\r\n")) stop_with("a diagnostic without complete lines", err);
  const std::string_view first = std::string_view(err).substr(0, err.find("\r\n"));
  bool fits = false;
  switch (code) {
    case 4:
      fits = starts_with(first, "Invalid decimal character ") ||
             first == "A quoted text was given where a number is read (unit=5).";
      break;
    case 8:
      fits = starts_with(first, "A value out of the range of ") ||
             first == "An asterisk without a repeat count was detected (unit=5)." ||
             first == "An input line longer than 2097152 characters was detected (unit=5).";
      break;
    case 12:
      fits = first == "An endfile record was detected in a READ statement (unit=5).";
      break;
    default:
      stop_with("unexpected exit status", std::to_string(code) + "\n" + err);
  }
  if (!fits) stop_with("diagnostic does not fit the exit status", std::to_string(code) + "\n" + err);
}

// No temporary is left; a run that did not end normally leaves no file in
// the empty directory it started in; every file left ends with a whole
// record.
void check_files(int code) {
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.find(".vtcollect-") != std::string::npos) stop_with("a temporary left behind", name);
    if (code != 0) stop_with("a run that ended short left a file", name);
  }
  for (const char* name : file_names) {
    std::error_code ec;
    if (!fs::exists(name, ec)) continue;
    const std::string bytes = slurp(name);
    if (bytes.empty() || !ends_with(bytes, "\r\n")) stop_with("a file cut inside a record", name);
  }
  if (code != 0) return;
  for (const char* name : {"nkcd.cmd", "manip.kccd", "TK_HTML.buf", "TK_nprocess_out.buf"}) {
    if (!fs::exists(name)) stop_with("a normal end without", name);
  }
  // One record per answer, whatever the label and space group hold.
  const std::string record = slurp("TK_input");
  std::size_t records = 0;
  for (std::size_t at = record.find("\r\n"); at != std::string::npos;
       at = record.find("\r\n", at + 2)) {
    ++records;
  }
  if (records != 16) stop_with("TK_input does not hold 16 records", record);
}

void remove_scratch() {
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(scratch, ec);
}

// The runs happen in the scratch directory, so every path that libFuzzer is
// given (corpus directories, inputs, artifacts) is made absolute
// first, and crash inputs go to the directory the fuzzer was started in.
void absolute_arguments(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool artifact_prefix = false;
  args.emplace_back((*argv)[0]);
  for (int i = 1; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (a.empty() || a[0] != '-') {
      a = fs::absolute(a).string();
    } else {
      for (std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (!starts_with(a, flag)) continue;
        a = std::string(flag) + fs::absolute(a.substr(flag.size())).string();
        artifact_prefix = artifact_prefix || flag == "-artifact_prefix=";
      }
    }
    args.push_back(std::move(a));
  }
  if (!artifact_prefix) args.push_back("-artifact_prefix=" + (fs::current_path() / "").string());
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  absolute_arguments(argc, argv);
  std::string pattern = (fs::temp_directory_path() / "vtcollect-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) stop_with("cannot create a scratch directory", pattern);
  scratch = pattern;
  std::atexit(remove_scratch);
  return 0;
}

namespace {

using snapshot = std::map<std::string, std::string>;

// Every file a run may write that is in the directory now.
snapshot files_here() {
  snapshot files;
  for (const char* name : file_names) {
    std::error_code ec;
    if (fs::exists(name, ec)) files[name] = slurp(name);
  }
  return files;
}

void remove_files() {
  for (const char* name : file_names) {
    std::error_code ec;
    fs::remove(name, ec);
  }
}

int run_input(std::string_view input, vtcollect::run_mode mode, std::string& err) {
  std::istringstream in{std::string(input)};
  // Standard output of a run is not looked at: a sink saves the copying.
  vtcollect::discarding_buffer sink;
  std::ostream out(&sink);
  std::ostringstream diagnostics;
  const int code = vtcollect::to_int(vtcollect::run(in, out, diagnostics, mode));
  err = diagnostics.str();
  return code;
}

// The input, telling how much of it the console has taken.
class input_buffer : public std::streambuf {
 public:
  explicit input_buffer(std::string_view input) : text_(input) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }
  std::size_t taken() const { return static_cast<std::size_t>(gptr() - eback()); }

 private:
  std::string text_;
};

// Standard output of the guided dialogue: where the input stood at each
// line that explains a slip, i.e. just after the slip's input line, which
// the console has taken to its line end and no further.
class guide_watcher : public std::streambuf {
 public:
  explicit guide_watcher(const input_buffer& in) : in_(in) {}
  std::vector<std::size_t> slip_ends;
  // Where the input stood when the review first asked its question: after
  // the line of the last answer.
  std::size_t review_at = std::string_view::npos;

 protected:
  int overflow(int ch) override { return traits_type::not_eof(ch); }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::string_view text(s, static_cast<std::size_t>(n));
    if (review_at != std::string_view::npos) return n;
    if (starts_with(text, " ! \"")) slip_ends.push_back(in_.taken());
    // The prompt comes whole, as a record of its own.
    if (text == " >>> Write the files? : ") review_at = in_.taken();
    return n;
  }

 private:
  const input_buffer& in_;
};

// The input without the lines that end where `slip_ends` say.
std::string without_slips(std::string_view input, const std::vector<std::size_t>& slip_ends) {
  std::string kept;
  std::size_t from = 0;
  for (std::size_t end : slip_ends) {
    const std::size_t before = end >= 2 ? input.rfind('\n', end - 2) : std::string_view::npos;
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    if (start < from) stop_with("two slips on one input line", std::string(input));
    kept.append(input.substr(from, start - from));
    from = end;
  }
  kept.append(input.substr(from));
  return kept;
}

// The input typed at a terminal: every slip explained and asked again.
// What follows the last answer goes to the review; it is typed again with
// y there instead, which writes the files.
int guided_run(std::string_view input, std::string& err, std::vector<std::size_t>& slip_ends) {
  std::string typed(input);
  for (int pass = 0;; ++pass) {
    input_buffer buffer(typed);
    std::istream in(&buffer);
    guide_watcher watcher(buffer);
    std::ostream out(&watcher);
    std::ostringstream diagnostics;
    const int code = vtcollect::to_int(
        vtcollect::run(in, out, diagnostics, {.how_read = vtcollect::reading::guided}));
    if (pass == 0 && watcher.review_at != std::string_view::npos) {
      remove_files();
      typed.resize(watcher.review_at);
      // The last answer may have ended the input without a line end.
      if (!typed.empty() && typed.back() != '\n') typed += '\n';
      typed += "y\n";
      continue;
    }
    if (pass == 1 && code != 0) stop_with("y at the review does not write the files", typed);
    err = diagnostics.str();
    slip_ends = watcher.slip_ends;
    return code;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Entered at the first run, not at start-up: with -jobs the parent process
  // runs nothing and writes its job logs where it was started.
  static const bool entered = (fs::current_path(scratch), true);
  (void)entered;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Each run starts in an empty directory, as the operator's would.
  remove_files();
  std::string err;
  const int code = run_input(input, {}, err);
  check_diagnostic(code, err);
  check_files(code);

  // Whatever a run recorded, --answers-from takes, in the dialogue's order.
  if (code == 0) {
    const vtcollect::input_file_reading reading = vtcollect::read_input_file(slurp("TK_input"));
    if (!reading.ok()) {
      stop_with("a TK_input of a run is refused", std::to_string(reading.fault_record) + ": " +
                                                 reading.problem);
    }
    const std::size_t lines = vtcollect::repeat_answers(reading.answers).lines.size();
    if (lines < 12 || lines > vtcollect::question_count) stop_with("repeated answers of a wrong count", std::to_string(lines));
  }
  // With the run's files beside the record: the files only read, every
  // line said whole under the option's name. For one input in eight: the
  // check runs the dialogue once more, twice when it proves values that the
  // record rounded.
  if (code == 0 && std::hash<std::string_view>{}(input) % 8 == 0) {
    const snapshot run_files = files_here();
    std::ostringstream printed, said;
    if (vtcollect::print_answers_from("TK_input", printed, said) != vtcollect::exit_status::success) {
      stop_with("--answers-from beside a run's files fails", said.str());
    }
    if (files_here() != run_files) stop_with("--answers-from changed the directory", said.str());
    std::istringstream said_lines(said.str());
    for (std::string line; std::getline(said_lines, line);) {
      if (!line.starts_with("vtcollect: --answers-from: ") || !line.ends_with(".\r")) {
        stop_with("a line of --answers-from without its name or its end", line);
      }
    }
  }

  // A dry run beside the files of the plain run: the same end, no change.
  const snapshot plain = files_here();
  std::string dry_err;
  const int dry_code = run_input(input, {.dry_run = true}, dry_err);
  if (dry_code != code || dry_err != err) stop_with("a dry run ends otherwise", dry_err);
  if (files_here() != plain) stop_with("a dry run changed the directory", "");

  // The same input typed at a terminal, then a plain run of the lines it
  // took: the same end, the same files, and no slip left to name.
  remove_files();
  std::string guided_err;
  std::vector<std::size_t> slip_ends;
  const int guided_code = guided_run(input, guided_err, slip_ends);
  if (guided_err.find("vtcollect: warning: ") != std::string::npos) {
    stop_with("the guided dialogue warned instead of asking again", guided_err);
  }
  check_diagnostic(guided_code, guided_err);
  const snapshot guided = files_here();
  remove_files();
  const std::string corrected = without_slips(input, slip_ends);
  std::string corrected_err;
  const int corrected_code = run_input(corrected, {}, corrected_err);
  if (corrected_code != guided_code || files_here() != guided) {
    stop_with("the guided dialogue ends otherwise than a plain run of the lines it took",
         std::to_string(guided_code) + " " + std::to_string(corrected_code) + "\n" + corrected);
  }
  // A mark is a slip at the start of the input only: a line that the
  // guided dialogue took after others may start the corrected input.
  const std::size_t first_line_end = std::min(input.find('\n'), input.size() - 1) + 1;
  const bool first_line_removed = !slip_ends.empty() && slip_ends.front() <= first_line_end;
  const bool moved_mark = first_line_removed && starts_with(corrected, "\xEF\xBB\xBF");
  std::size_t warnings = 0;
  for (std::size_t at = corrected_err.find("vtcollect: warning: "); at != std::string::npos;
       at = corrected_err.find("vtcollect: warning: ", at + 1)) {
    ++warnings;
  }
  const bool only_the_moved_mark =
      moved_mark && warnings == 1 &&
      corrected_err.find("begins with a UTF-8 byte-order mark") != std::string::npos;
  if (warnings != 0 && !only_the_moved_mark) {
    stop_with("a line the guided dialogue took is a slip to a plain run", corrected_err);
  }

  // Batch answers: all or nothing. A UTF-8 mark at the start is no part of
  // them: they give the files of a plain run without it.
  std::string_view unmarked = input;
  if (starts_with(unmarked, "\xEF\xBB\xBF")) unmarked.remove_prefix(3);
  snapshot expected = plain;
  int expected_code = code;
  if (unmarked.size() != input.size()) {
    remove_files();
    std::string unmarked_err;
    expected_code = run_input(unmarked, {}, unmarked_err);
    expected = files_here();
  }
  remove_files();
  std::string batch_err;
  const int batch_code = run_input(input, {.how_read = vtcollect::reading::batch}, batch_err);
  if (batch_code == 3) {
    // One line for each slip of the file, the last saying nothing was written.
    if (!ends_with(batch_err, " No file was written.\r\n")) {
      stop_with("a batch refusal does not end by saying nothing was written", batch_err);
    }
    for (std::size_t at = 0; at < batch_err.size(); at = batch_err.find("\r\n", at) + 2) {
      if (!starts_with(std::string_view(batch_err).substr(at), "vtcollect: --batch: ")) {
        stop_with("a line of a batch refusal is not one", batch_err);
      }
    }
    if (!files_here().empty()) stop_with("a refused batch input wrote files", batch_err);
  } else if (batch_code != 0 || expected_code != 0 || files_here() != expected) {
    stop_with("batch answers that pass must give the plain run's files", batch_err);
  }
  return 0;
}
