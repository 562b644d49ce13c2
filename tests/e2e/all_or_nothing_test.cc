// A run changes the directory only when it ends normally. Whatever else ends
// it (an answer that cannot be read, a number beyond its field, no free inode,
// a file size limit, memory run out) leaves an earlier run's files exactly as
// they were, bytes and modes, with no file of its own; its usual diagnostic
// is followed by the line that no file was changed, and its exit status is
// the usual one. Temporaries that a run cut off outright left are named by
// the next run and by a dry run, and removed by the next real run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../small_tmpfs.h"
#include "../support.h"
#include "harness.h"
#include "report_lines.h"
#include "memory_limits.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace all_or_nothing_test {
namespace {

using e2e::omega_answers;
using e2e::reference;

using e2e::q;

// The omega answers with the answer to `question` typed as `typed`.
std::string omega_with(q question, const std::string& typed) {
  std::string input;
  for (const std::string& line : e2e::omega_run.lines_with(question, {typed})) input += line + "\n";
  return input;
}

// Typos and numbers beyond their fields, up to the ending temperature, the
// last answer read as a number: after it nkcd.cmd is written.
TEST(AllOrNothing, AnswerThatCannotBeReadChangesNothing) {
  struct bad_answer {
    const char* what;
    q question;
    const char* typed;
    int status;
    std::string diagnostic;
  };
  const bad_answer cases[] = {
      {"a letter O for a zero in the ending temperature", q::t_ending, "3OO", 4,
       test_support::invalid_character_diagnostic('O')},
      {"a quoted ending temperature", q::t_ending, "'300'", 4, ""},
      {"an ending temperature beyond its field", q::t_ending, "1e39", 8, ""},
      {"a repeat without its count for the time per frame", q::time_per_frame, "*20", 8, ""},
      {"a decimal point in the scan type", q::scan_type, "1.", 4,
       test_support::invalid_character_diagnostic('.')},
      {"a scan type beyond its field", q::scan_type, "99999999999", 8, ""},
  };
  for (const bad_answer& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result r = e2e::run_vtcollect(omega_with(c.question, c.typed),
                                                 e2e::over_earlier_run());
    EXPECT_EQ(r.exit_code, c.status);
    if (!c.diagnostic.empty()) {
      EXPECT_EQ(e2e::first_line(r.err), c.diagnostic);
    }
    EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;
    EXPECT_TRUE(reference(omega_answers).out.starts_with(r.out));
    e2e::expect_earlier_run_intact(r);
  }
}

// No free inode for the temporary of the k-th file of the run (a tmpfs with
// few inodes): the file cannot be created, and the run changes nothing.
TEST(AllOrNothing, NoFreeInode) {
  if (e2e::has_launcher()) GTEST_SKIP() << "the file system is POSIX's";
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  const std::vector<std::string> order = {"nkcd.cmd",         "manip.kccd",
                                          "TK_HTML.buf",      "TK_denzo_x.buf",
                                          "TK_denzo_out.buf", "TK_nprocess_out.buf",
                                          "TK_input"};
  for (std::uintmax_t free_inodes = 0; free_inodes < order.size(); ++free_inodes) {
    SCOPED_TRACE(std::to_string(free_inodes) + " inodes free");
    auto disk = std::make_shared<std::unique_ptr<small_tmpfs>>();
    e2e::run_options options;
    options.prepare = [disk, free_inodes](const fs::path& work) {
      *disk = std::make_unique<small_tmpfs>(work, 8u << 20, 0, "nr_inodes=4096");
      ASSERT_TRUE((*disk)->mounted()) << (*disk)->why_not();
      e2e::place_earlier_run(work);
      ASSERT_TRUE((*disk)->leave_free_inodes(free_inodes)) << (*disk)->why_not();
    };
    options.finish = [disk](const fs::path&) { disk->reset(); };
    const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(e2e::first_line(r.err), "vtcollect: cannot create " + order[free_inodes] + ": " +
                                           std::strerror(ENOSPC));
    EXPECT_TRUE(r.err.ends_with("\r\n" + e2e::no_file_was_changed)) << r.err;
    e2e::expect_earlier_run_intact(r);
  }
}

// A file size limit (ulimit -f) below the 3 MB of the largest plan's command
// file: a write error, not SIGXFSZ, and nothing changed.
TEST(AllOrNothing, FileSizeLimit) {
  if (e2e::has_launcher()) GTEST_SKIP() << "ulimit would bind the launcher";
  e2e::run_options options = e2e::over_earlier_run();
  options.file_size_limit_blocks = 2048;  // 1 or 2 MB, as the shell counts blocks
  const e2e::run_result r = e2e::run_vtcollect(e2e::largest_plan, options);
  EXPECT_EQ(r.exit_code, 1);
  // The plan's notes come with the warnings, after what ended the run.
  EXPECT_EQ(r.err, "vtcollect: cannot write nkcd.cmd: " + std::string(std::strerror(EFBIG)) +
                       "\r\n  nkcd.cmd is incomplete and was not kept\r\n" +
                       e2e::largest_plan_warning + e2e::largest_plan_notes + e2e::no_file_was_changed);
  e2e::expect_earlier_run_intact(r);
}

// A space-group line of 2 MB under address-space limits from just above what
// the first question needs to 8 MB more (below, the program cannot start): memory runs out while the line is read, while
// the script or the lists are written, or while the run ends, or not at all.
// Each run ends normally with every file, or says it ran out of memory and
// changes nothing: never a cut script, never an abort.
TEST(AllOrNothing, MemoryRunsOutAnywhere) {
  if (const std::string why = e2e::memory_limit_untestable(); !why.empty()) GTEST_SKIP() << why;
  const std::uintmax_t peak = e2e::peak_at_first_question_kib();
  ASSERT_GT(peak, 0u) << "no VmPeak in /proc";
  const std::string input = omega_with(q::space_group, std::string(2000000, 'P'));
  std::map<std::string, std::string> complete = reference(e2e::phichi_answers).files;
  for (const auto& [name, bytes] : e2e::run_vtcollect(input).files) complete[name] = bytes;
  std::map<int, int> outcomes;
  for (std::uintmax_t more = 64; more <= 8192; more += 128) {
    SCOPED_TRACE(std::to_string(more) + " KiB above the first question's peak");
    e2e::run_options options = e2e::over_earlier_run();
    options.memory_limit_kib = peak + more;
    const e2e::run_result r = e2e::run_vtcollect(input, options);
    ++outcomes[r.exit_code];
    // The space group is cut to its 16 characters: said once it is read.
    const std::string cut_warning = "vtcollect: warning: input line " +
                                    std::to_string(e2e::omega_run.line_of(q::space_group)) +
                                    ", the space group: ";
    const std::string cut_end =
        " is longer than 16 characters: cut to \"" + std::string(16, 'P') + "\"\r\n";
    if (r.exit_code == 0) {
      EXPECT_TRUE(r.err.starts_with(cut_warning) && r.err.ends_with(cut_end)) << r.err;
      EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << "one line";
      EXPECT_TRUE(r.files == complete);
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    std::string err = r.err;
    if (const std::size_t at = err.find(cut_warning); at != std::string::npos) {
      err.erase(at, err.find(cut_end, at) + cut_end.size() - at);
    }
    EXPECT_EQ(err, "vtcollect: out of memory\r\n" + e2e::no_file_was_changed);
    e2e::expect_earlier_run_intact(r);
  }
  EXPECT_GT(outcomes[1], 0) << "memory never ran out";
  EXPECT_GT(outcomes[0], 0) << "no limit was enough";
}

// The temporaries a run that was cut off outright before its commit left:
// named by a dry run and by a run that ends short, which change nothing, then
// named by a run that ends normally, which removes them once its own files
// are in place. The directory holds one run's set all along.
TEST(AllOrNothing, LeftoversOfARunCutOffAreToldAndRemoved) {
  e2e::scratch_directory dir;
  e2e::place_earlier_run(dir.work());
  dir.place({{"TK_input.vtcollect-Xy34Zw", "cut\r\n"},
             {"nkcd.cmd.vtcollect-Ab12Cd", "cut\r\n"}});
  const std::map<std::string, std::string> before = dir.files();
  // Under wine the directory is named as Windows names it (Z:\tmp\...).
  const std::string told =
      "vtcollect: TK_input.vtcollect-Xy34Zw was left by a run that was cut off; a run that ends "
      "normally removes it\r\n"
      "vtcollect: nkcd.cmd.vtcollect-Ab12Cd was left by a run that was cut off; a run that ends "
      "normally removes it\r\n";

  struct attempt {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string err_after;  // after what is told
  };
  const std::string cut = e2e::omega_run.text_before(q::shutdown);
  const attempt attempts[] = {
      {"a dry run", {"--dry-run"}, omega_answers, 0, ""},
      {"a run that ends short", {}, cut, 12, ""},
  };
  for (const attempt& a : attempts) {
    SCOPED_TRACE(a.what);
    e2e::live_run run(dir.work(), a.arguments);
    run.type(a.input);
    run.end_input();
    const e2e::live_run::ending e = run.wait();
    EXPECT_EQ(e.exit_code, a.status);
    EXPECT_TRUE(e.err.starts_with(told)) << e.err;
    EXPECT_TRUE(dir.files() == before);
  }

  e2e::live_run run(dir.work());
  run.type(omega_answers);
  run.end_input();
  const e2e::live_run::ending e = run.wait();
  EXPECT_EQ(e.exit_code, 0);
  EXPECT_TRUE(e.err.starts_with(told)) << e.err;
  EXPECT_EQ(test_support::split_records(e.err).size(), 2u) << e.err;
  EXPECT_EQ(e.out, reference(omega_answers).out);
  std::map<std::string, std::string> complete = reference(e2e::phichi_answers).files;
  for (const auto& [name, bytes] : reference(omega_answers).files) complete[name] = bytes;
  EXPECT_TRUE(dir.files() == complete);
}

// The line of a dry run's report about `name`.
using e2e::report_line;

// A dry run says, in the line of each file, whether the run could replace
// it, as the run will find it.
TEST(AllOrNothing, DryRunLooksAtEachTargetAsTheRunWill) {
  e2e::run_options options = e2e::over_earlier_run();
  options.arguments = {"--dry-run"};
  auto then = options.prepare;
  options.prepare = [then](const fs::path& work) {
    then(work);
    fs::remove(work / "TK_input");
    fs::create_directory(work / "TK_input");
  };
  const e2e::run_result r = e2e::run_vtcollect(omega_answers, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(report_line(r.out, "nkcd.cmd").ends_with(" records, replacing a file")) << r.out;
  EXPECT_TRUE(report_line(r.out, "TK_denzo_x.buf").ends_with(" records, new")) << r.out;
  EXPECT_TRUE(report_line(r.out, "TK_input")
                  .ends_with(" records, but in the way: something that is not a file"))
      << r.out;
}

}  // namespace
}  // namespace all_or_nothing_test
