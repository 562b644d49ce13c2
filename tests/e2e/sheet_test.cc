// --sheet FILE: the plan as one HTML page, written once the run's files are
// in place, as the one file of a dry run, or for what remains of a resumed
// experiment; the run's files as without it; a sheet that cannot be written
// never half there, with status 9, and nothing of the run undone.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../small_tmpfs.h"
#include "../support.h"
#include "terminal_run.h"
#include "harness.h"
#include "reference_runs.h"

namespace sheet_test {
namespace {

namespace fs = std::filesystem;

std::string example(const std::string& name) {
  return test_support::read_file(fs::path(VTCOLLECT_SOURCE_DIR) / "examples" / name);
}

// The files of a run with the sheet taken out.
std::map<std::string, std::string> without(std::map<std::string, std::string> files,
                                           const std::string& name) {
  files.erase(name);
  return files;
}

// The dry run's report's points table: number, temperature, name, start, end.
std::vector<std::vector<std::string>> report_points(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  bool in = false;
  while (std::getline(lines, line)) {
    if (line.ends_with('\r')) line.pop_back();
    if (line == "  point  temperature  name   scans start   scans end") {
      in = true;
    } else if (in && line.empty()) {
      break;
    } else if (in) {
      std::istringstream words(line);
      std::vector<std::string> row(5);
      words >> row[0] >> row[1] >> row[2] >> row[3] >> row[4];
      rows.push_back(row);
    }
  }
  return rows;
}

std::string point_cells(const std::vector<std::string>& p) {
  return "<tr id=\"p" + p[0] + "\"><td class=\"n\">" + p[0] + "</td><td class=\"n\">" + p[1] +
         "</td><td>" + p[2] + "_*.kcd</td><td class=\"n\">" + p[3] + "</td><td class=\"n\">" +
         p[4] + "</td>";
}

std::size_t point_rows(const std::string& page) {
  std::size_t rows = 0;
  for (std::size_t k = page.find("<tr id=\"p"); k != std::string::npos;
       k = page.find("<tr id=\"p", k + 1)) {
    ++rows;
  }
  return rows;
}

// Nothing in the page runs or is fetched.
void expect_self_contained(const std::string& page) {
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 40);
  EXPECT_TRUE(page.ends_with("</html>\n"));
  for (const char* never : {"<script", "href=", "src=", "url(", "@import", "<link", "<img",
                            "<iframe", "<object", "<embed", "@font-face"}) {
    EXPECT_EQ(page.find(never), std::string::npos) << never;
  }
}

TEST(Sheet, ARunWritesItsSevenFilesAsWithoutAndThenTheSheet) {
  struct {
    const char* name;
    std::string answers;
    std::vector<std::string> arguments;
    std::size_t points;
  } const cases[] = {
      {"the README's example", example("omega_100_300K.answers"), {"--sheet", "plan.html"}, 11},
      {"--batch, --sheet=", example("phichi_falling.answers"), {"--batch", "--sheet=plan.html"}, 5},
      {"the largest plan", e2e::largest_plan, {"--sheet", "plan.html"}, 2801},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::run_options plain_options;
    if (c.arguments.front() == "--batch") plain_options.arguments = {"--batch"};
    const e2e::run_result plain = e2e::run_vtcollect(c.answers, plain_options);
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    e2e::run_options o;
    o.arguments = c.arguments;
    const e2e::run_result r = e2e::run_vtcollect(c.answers, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without(r.files, "plan.html"), plain.files);
    std::map<std::string, unsigned> modes = r.modes;
    modes.erase("plan.html");
    EXPECT_EQ(modes, plain.modes);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err);
    ASSERT_EQ(r.files.count("plan.html"), 1u);
    const std::string& page = r.files.at("plan.html");
    expect_self_contained(page);
    EXPECT_EQ(point_rows(page), c.points);
    EXPECT_LE(page.size(), 3'000'000u);
    // The files as written, with their sizes.
    for (const auto& [name, bytes] : plain.files) {
      EXPECT_NE(page.find("<tr><td>" + name + "</td><td class=\"n\">" +
                          std::to_string(bytes.size()) + "</td><td>written</td>"),
                std::string::npos)
          << name;
    }
  }
}

// The sheet is the one file of a dry run, and its points are the report's,
// row for row, on this system (under wine, the Windows build's).
TEST(Sheet, ADryRunWritesTheSheetAloneWithTheReportsPoints) {
  struct {
    const char* name;
    std::string answers;
    std::size_t points;
    std::vector<std::string> more;
  } const cases[] = {
      {"the README's example", example("omega_100_300K.answers"), 11, {}},
      {"the README's example from 100 K", example("omega_100_300K.answers"), 11,
       {"--start-temperature", "100"}},
      {"phi/chi falling", example("phichi_falling.answers"), 5, {}},
      {"the largest plan", e2e::largest_plan, 2801, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::run_options o;
    o.arguments = {"--dry-run", "--sheet", "plan.html"};
    o.arguments.insert(o.arguments.end(), c.more.begin(), c.more.end());
    const e2e::run_result r = e2e::run_vtcollect(c.answers, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(test_support::names_of(r.files), std::set<std::string>{"plan.html"});
    const std::string& page = r.files.at("plan.html");
    const std::vector<std::vector<std::string>> points = report_points(r.out);
    ASSERT_EQ(points.size(), c.points);
    std::size_t at = 0;
    for (const std::vector<std::string>& p : points) {
      const std::size_t found = page.find(point_cells(p), at);
      ASSERT_NE(found, std::string::npos) << point_cells(p);
      at = found;
    }
    EXPECT_EQ(point_rows(page), c.points);
    EXPECT_NE(page.find("would be written"), std::string::npos);
  }
}

TEST(Sheet, TheLabelAndTheSpaceGroupAreEscaped) {
  const std::string answers =
      "'<i>x</i> & \"y\"'\n100\n120\n20\n120\n1\n40\n1\n30\n20\n293\ny\ny\n1\ny\n<b>P21/c</b>\n";
  e2e::run_options o;
  o.arguments = {"--dry-run", "--sheet", "plan.html"};
  const e2e::run_result r = e2e::run_vtcollect(answers, o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string& page = r.files.at("plan.html");
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;P21/c&lt;/b&gt;"), std::string::npos);
}

// The folder of the README's run, resumed at point 5: the sheet holds points
// 5 to 11 and the figures the resume shows.
TEST(Sheet, AResumeShowsThePointsThatRemain) {
  const e2e::run_result first = e2e::run_vtcollect(example("omega_100_300K.answers"));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::size_t tail = 0;  // the size of nkcd.cmd from point 5, once written
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "--dry-run" : "written");
    e2e::run_options o;
    o.files_before = first.files;
    o.arguments = {"--resume-at", "5", "--sheet", "rest.html"};
    if (dry) o.arguments.push_back("--dry-run");
    const e2e::run_result r = e2e::run_vtcollect("", o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.files.count("rest.html"), 1u);
    const std::string& page = r.files.at("rest.html");
    expect_self_contained(page);
    EXPECT_EQ(point_rows(page), 7u);
    EXPECT_EQ(page.find("<tr id=\"p4\""), std::string::npos);
    EXPECT_NE(page.find("<tr id=\"p5\"><td class=\"n\">5</td><td class=\"n\">180.00</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr id=\"p11\">"), std::string::npos);
    // 7 points of 30 frames; the resume's own line says the same.
    EXPECT_NE(r.out.find("Points remaining: 7; frames: 210;"), std::string::npos) << r.out;
    EXPECT_NE(page.find("<tr><th>Points remaining</th><td>7 (points 5 to 11)</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th>Frames</th><td>210</td></tr>"), std::string::npos);
    // From 160 K, point 4's, at 120 K/h: 10 minutes to 180 K, then each point's
    // 10 minutes of scans and 10 of ramp: point 5 at 0:10:00 to 0:20:00, point
    // 11 at 2:10:00 to 2:20:00, and the ramp of 7 K to 293 K: 3:30 more.
    EXPECT_NE(page.find("<td class=\"n\">0:10:00</td><td class=\"n\">0:20:00</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"n\">2:10:00</td><td class=\"n\">2:20:00</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th>From the start to the ending 293.00 K</th><td>2:23:30</td>"),
              std::string::npos);
    std::map<std::string, std::string> expected = first.files;
    if (!dry) expected["nkcd.cmd"] = r.files.at("nkcd.cmd");
    EXPECT_EQ(without(r.files, "rest.html"), expected);
    if (!dry) tail = r.files.at("nkcd.cmd").size();
    EXPECT_LT(tail, first.files.at("nkcd.cmd").size());
    EXPECT_NE(page.find("<tr><td>nkcd.cmd</td><td class=\"n\">" + std::to_string(tail) +
                        "</td><td>" + (dry ? "would be" : "") +
                        (dry ? " written" : "written") + " from point 5</td>"),
              std::string::npos);
  }
}

// Where the sheet cannot be written: status 9, the run's files as without
// it, nothing at the sheet's name (an earlier sheet kept whole) and no
// temporary left beside it.
TEST(Sheet, ASheetThatCannotBeWrittenEndsWithNineAndUndoesNothing) {
  const std::string answers = example("omega_100_300K.answers");
  const e2e::run_result plain = e2e::run_vtcollect(answers);
  ASSERT_EQ(plain.exit_code, 0);
  const bool tmpfs = small_tmpfs::unavailable().empty();
  struct {
    const char* name;
    const char* sheet;
    // Makes "sheets" what it is; a tmpfs when `mount` (pages free, or
    // read-only).
    int mount;  // 0: none; -1: read-only; n: n pages free
    bool earlier;  // an earlier sheet at the name, to be kept
  } const cases[] = {
      {"its directory missing", "missing/plan.html", 0, false},
      {"a directory at its name", "sheets", 0, false},
      {"a read-only file system", "sheets/plan.html", -1, false},
      {"a full disk", "sheets/plan.html", 1, false},
      {"a full disk, an earlier sheet kept", "sheets/plan.html", 1, true},
  };
  for (const auto& c : cases) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
      if (c.mount != 0 && !tmpfs) {
        std::cout << "skipped: " << small_tmpfs::unavailable() << "\n";
        continue;
      }
      auto disk = std::make_shared<std::unique_ptr<small_tmpfs>>();
      auto left = std::make_shared<std::vector<std::string>>();
      auto earlier_after = std::make_shared<std::string>();
      e2e::run_options o;
      o.arguments = {"--sheet", c.sheet};
      if (dry) o.arguments.push_back("--dry-run");
      o.prepare = [&c, disk](const fs::path& work) {
        fs::create_directory(work / "sheets");
        if (c.mount == 0) return;
        *disk = std::make_unique<small_tmpfs>(work / "sheets", 1u << 20);
        ASSERT_TRUE((*disk)->mounted()) << (*disk)->why_not();
        if (c.earlier) std::ofstream(work / "sheets" / "plan.html", std::ios::binary) << "earlier";
        if (c.mount > 0) {
          ASSERT_TRUE((*disk)->leave_free_pages(static_cast<std::uintmax_t>(c.mount)));
        } else {
          ASSERT_EQ(::mount("tmpfs", (work / "sheets").c_str(), "tmpfs",
                            MS_REMOUNT | MS_RDONLY, nullptr),
                    0);
        }
      };
      o.finish = [disk, left, earlier_after](const fs::path& work) {
        for (const auto& e : fs::directory_iterator(work / "sheets")) {
          const std::string name = e.path().filename().string();
          if (name == "plan.html" && e.is_regular_file()) {
            *earlier_after = test_support::read_file(e.path());
          } else if (name != ".filling") {  // what the tmpfs was filled with
            left->push_back(name);
          }
        }
        disk->reset();
      };
      const e2e::run_result r = e2e::run_vtcollect(answers, o);
      EXPECT_EQ(r.exit_code, 9) << r.err;
      const std::map<std::string, std::string> none;
      EXPECT_EQ(r.files, dry ? none : plain.files);
      EXPECT_EQ(r.out, dry ? r.out : plain.out);
      EXPECT_TRUE(r.err.starts_with(std::string("vtcollect: the sheet '") + c.sheet +
                                    "' could not be written: "))
          << r.err;
      EXPECT_NE(r.err.find(dry ? "vtcollect: no file was changed\r\n"
                               : "  the files of the run are in place\r\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(*earlier_after, c.earlier ? "earlier" : "");
      EXPECT_EQ(*left, std::vector<std::string>{}) << "left beside the sheet";
    }
  }
}

TEST(Sheet, ANameThatIsNoPlaceForASheetIsAUsageError) {
  struct {
    std::vector<std::string> arguments;
    const char* said;
  } const cases[] = {
      {{"--sheet", "nkcd.cmd"}, "vtcollect: option '--sheet' would write over nkcd.cmd"},
      {{"--sheet=./TK_input"}, "vtcollect: option '--sheet' would write over TK_input"},
      {{"--sheet", "x/../.vtcollect-commit"},
       "vtcollect: option '--sheet' would write over .vtcollect-commit"},
      {{"--sheet"}, "vtcollect: option '--sheet' requires a file name"},
      {{"--sheet="}, "vtcollect: option '--sheet' requires a file name"},
      {{"--sheet", "a.html", "--sheet", "b.html"}, "vtcollect: option '--sheet' given twice"},
      {{"--answers-from", "TK_input", "--sheet", "a.html"},
       "vtcollect: option '--answers-from' runs no dialogue: it takes no '--sheet'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    e2e::run_options o;
    o.arguments = c.arguments;
    const e2e::run_result r = e2e::run_vtcollect(example("omega_100_300K.answers"), o);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with(c.said)) << r.err;
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(r.out.empty());
  }
}


// At a terminal the files are written after the review by a run of the final
// answers: the sheet lists those (a slip asked again lists the answer that
// was taken), and comes with files byte for byte those of the plain run.
TEST(Sheet, AtATerminalTheSheetFollowsTheReviewAndListsTheFinalAnswers) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const std::string answers = example("omega_100_300K.answers");
  const e2e::run_result plain = e2e::run_vtcollect(answers);
  ASSERT_EQ(plain.exit_code, 0);
  // The shutdown answer typed "yes" first: asked again, then y.
  std::string typed = answers;
  const std::string shutdown = "y                  ! shut the temperature controller down";
  ASSERT_NE(typed.find(shutdown), std::string::npos);
  typed.replace(typed.find(shutdown), 1, "yes\ny");
  e2e::scratch_directory dir;
  const e2e::terminal_ending t =
      e2e::run_at_terminal(dir.work(), {"--sheet", "plan.html"}, typed + "y\n");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  std::map<std::string, std::string> files = dir.files();
  ASSERT_EQ(files.count("plan.html"), 1u) << t.screen;
  const std::string page = files.at("plan.html");
  files.erase("plan.html");
  EXPECT_EQ(files, plain.files);
  EXPECT_EQ(point_rows(page), 11u);
  const std::size_t list = page.find("<ol class=\"answers\">");
  ASSERT_NE(list, std::string::npos);
  const std::string listed = page.substr(list, page.find("</ol>", list) - list);
  std::size_t items = 0;
  for (std::size_t k = listed.find("<li>"); k != std::string::npos; k = listed.find("<li>", k + 1)) {
    ++items;
  }
  EXPECT_EQ(items, 16u);
  EXPECT_NE(listed.find("<li>&#39;Omega 100-300 K&#39; "), std::string::npos) << listed;
  EXPECT_NE(listed.find("<li>P21/c</li>"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("yes"), std::string::npos) << listed;
}

}  // namespace
}  // namespace sheet_test
