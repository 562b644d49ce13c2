// A real full disk at every point of a run: a small tmpfs filled to leave 0,
// 1, 2, ... pages free. Wherever the disk runs out, no file of the run is
// left, not even those it had finished, and no temporary; each file that
// could not be written is named once, with the system's reason and the news
// that it was not kept, the last line says that no file was changed, and the
// run ends with status 1. Room for every file but not for the record of the
// commit is said as such, and changes nothing either. With room for every
// page the run ends normally.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support.h"
#include "full_disk.h"
#include "harness.h"
#include "reference_runs.h"

namespace full_disk_test {
namespace {

// Omega scans, every list but TK_dirax_out.buf: a few pages in all.
const std::string& typical_run = e2e::omega_answers;
using e2e::largest_plan;
using e2e::reference;

// The order in which each run writes its files out.
const std::vector<std::string> typical_order = {"nkcd.cmd",         "manip.kccd",
                                                "TK_HTML.buf",      "TK_denzo_x.buf",
                                                "TK_denzo_out.buf", "TK_nprocess_out.buf",
                                                "TK_input"};
const std::vector<std::string> largest_order = {"nkcd.cmd",         "manip.kccd",
                                                "TK_HTML.buf",      "TK_dirax_out.buf",
                                                "TK_nprocess_out.buf", "TK_input"};

// `notes`: what the plan notes on standard error, after the diagnostics.
void check_run(const std::string& answers, std::uintmax_t free_pages,
               const std::string& notes = "") {
  SCOPED_TRACE(std::to_string(free_pages) + " pages free");
  const e2e::run_result& normal = reference(answers);
  ASSERT_EQ(normal.exit_code, 0);
  std::uintmax_t needed = 0;
  for (const auto& [name, bytes] : normal.files) needed += e2e::pages_of(bytes);
  // And one page for the record of the commit (a few hundred bytes), which
  // is written once every file is: without it, no name changes.
  needed += 1;

  const e2e::run_result r = e2e::run_vtcollect(answers, e2e::on_full_disk(free_pages));
  EXPECT_TRUE(normal.out.starts_with(r.out)) << "the console goes as far as the run did";
  if (free_pages >= needed) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, normal.err);
    EXPECT_TRUE(r.files == normal.files);
    return;
  }
  EXPECT_EQ(r.exit_code, 1);
  // The warnings and notes of the answers, as in the run with room enough,
  // come just before the last line.
  EXPECT_TRUE(normal.err.ends_with(notes)) << normal.err;
  std::string err = r.err;
  if (!normal.err.empty()) {
    const std::size_t at = err.rfind(normal.err);
    ASSERT_NE(at, std::string::npos) << err;
    err.erase(at, normal.err.size());
  }
  // Nothing of this run, no temporary under another name.
  EXPECT_TRUE(r.files.empty()) << testing::PrintToString(test_support::names_of(r.files));
  if (free_pages == needed - 1) {
    EXPECT_EQ(err, "vtcollect: cannot write the record of the commit, .vtcollect-commit: " +
                         std::string(std::strerror(ENOSPC)) + "\r\n" + e2e::no_file_was_changed);
    return;
  }
  // Each diagnostic: two lines, a file not left, named once; then the line
  // that no file was changed.
  std::vector<std::string> lines = test_support::split_records(err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "vtcollect: no file was changed");
  lines.pop_back();
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.size() % 2, 0u) << r.err;
  std::set<std::string> named;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string prefix = "vtcollect: cannot write ";
    ASSERT_TRUE(lines[i].starts_with(prefix)) << lines[i];
    const std::string name =
        lines[i].substr(prefix.size(), lines[i].find(": ", prefix.size()) - prefix.size());
    EXPECT_EQ(lines[i], prefix + name + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(lines[i + 1], "  " + name + " is incomplete and was not kept");
    EXPECT_TRUE(named.insert(name).second) << name << " named twice";
    EXPECT_FALSE(r.files.count(name)) << name;
  }
}

TEST(FullDisk, TypicalRunAtEveryPage) {
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  std::uintmax_t needed = 0;
  for (const auto& [name, bytes] : reference(typical_run).files) needed += e2e::pages_of(bytes);
  // One page more for the record of the commit.
  for (std::uintmax_t pages = 0; pages <= needed + 1; ++pages) check_run(typical_run, pages);
}

// A page short of, at and past the end of every file, and within the first.
TEST(FullDisk, LargestPlanAtTheEdgesOfEveryFile) {
  if (!small_tmpfs::unavailable().empty()) GTEST_SKIP() << small_tmpfs::unavailable();
  const e2e::run_result& normal = reference(largest_plan);
  ASSERT_EQ(normal.files.size(), largest_order.size());
  std::set<std::uintmax_t> free_pages = {0, 1, 2, 300};
  std::uintmax_t written = 0;
  for (const std::string& name : largest_order) {
    written += e2e::pages_of(normal.files.at(name));
    for (std::uintmax_t p : {written - 1, written, written + 1}) free_pages.insert(p);
  }
  for (std::uintmax_t pages : free_pages) check_run(largest_plan, pages, e2e::largest_plan_notes);
}

}  // namespace
}  // namespace full_disk_test
