// --dry-run: the dialogue of a run, a directory left exactly as it was, and
// a report of the plan that agrees with what a real run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../support.h"
#include "../worked_examples.h"
#include "harness.h"

namespace dry_run_test {
namespace {

using test_support::split_records;

using e2e::q;

// A phi/chi run that writes no more than it must: no shutdown, no execution,
// no cell determination. A case changes the answers it is about.
const e2e::answer_set phichi_plain = {
    .label = "x",
    .t_initial = "100",
    .t_final = "300",
    .t_step = "20",
    .ramp_speed = "60",
    .scan_type = "2",
    .distance = "40",
    .time_per_frame = "20",
    .t_ending = "293",
    .shutdown = "n",
    .execute = "n",
    .cell_method = "0",
};
// The same with omega scans, 30 frames of 1 degree, and no processing.
const e2e::answer_set omega_plain = phichi_plain.with(q::scan_type, "1")
                                        .with(q::frame_width, "1")
                                        .with(q::scan_width, "30")
                                        .with(q::continue_process, "n");

// The same answers for one point at 150 K.
e2e::answer_set one_point_at_150(const e2e::answer_set& s) {
  return s.with(q::t_initial, "150").with(q::t_final, "150").with(q::t_step, "1");
}

std::string example(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
  EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  return test_support::read_file(p);
}

e2e::run_options dry_run(std::map<std::string, std::string> files_before = {}) {
  e2e::run_options o;
  o.arguments = {"--dry-run"};
  o.files_before = std::move(files_before);
  return o;
}

const std::string heading = "\r\n--- PLAN (dry run: no file was written) ---";
const std::string picture_heading =
    "Temperature (K) against hours from the start: / \\ ramps, # scans.";

// The report as displayed lines, from its heading on.
std::vector<std::string> report_of(const std::string& out) {
  std::vector<std::string> lines;
  const std::size_t start = out.find(heading);
  if (start == std::string::npos) return lines;
  std::size_t at = start + 2;
  for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(out.substr(at, end - at));
  }
  lines.push_back(out.substr(at));
  return lines;
}

// Whether `lines` holds `block` as consecutive lines.
bool holds(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  for (std::size_t i = 0; i + block.size() <= lines.size(); ++i) {
    if (std::equal(block.begin(), block.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) {
      return true;
    }
  }
  return false;
}

// The report without what changes from run to run or is worked out in a
// test of its own: the clock time of the end if started now (checked to be
// a day and a time) and the picture of the plan (from its heading to the
// blank line after it).
std::vector<std::string> without_clock_and_picture(std::vector<std::string> report) {
  const std::string started = "Started now, it would end               : ";
  for (auto i = report.begin(); i != report.end(); ++i) {
    if (!i->starts_with(started)) continue;
    EXPECT_TRUE(std::regex_match(i->substr(started.size()),
                                 std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [0-3][0-9] "
                                            "[A-Z][a-z][a-z] [0-2][0-9]:[0-5][0-9]")))
        << *i;
    report.erase(i);
    break;
  }
  const auto picture = std::find(report.begin(), report.end(), picture_heading);
  if (picture != report.end()) {
    report.erase(picture, std::find(picture, report.end(), std::string()) + 1);
  }
  return report;
}

std::string listing(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

std::string right(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Up to the announcement of nkcd.cmd the console is byte for byte a run's;
// after it, every announcement and the closing lines say that nothing was
// written, and the report follows.
TEST(DryRun, ConsoleIsThatOfARunWithFilesAnnouncedAsTheyWouldBe) {
  for (const char* name :
       {"omega_100_300K.answers", "phichi_falling.answers", "quick_check.answers"}) {
    SCOPED_TRACE(name);
    const e2e::run_result plain = e2e::run_vtcollect(example(name));
    const e2e::run_result dry = e2e::run_vtcollect(example(name), dry_run());
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(dry.err, "");

    const std::string announced =
        "\r\n   The  \"nkcd.cmd\" commands file for nkcd program has been created";
    const std::size_t first = plain.out.find(announced);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(dry.out.substr(0, first), plain.out.substr(0, first));

    std::string expected = plain.out;
    for (std::size_t at; (at = expected.find("has been created")) != std::string::npos;) {
      expected.replace(at, 16, "would be created");
    }
    const std::string transfer =
        "\r\n   Please transfer the files in ASCII mode from the Windows to the";
    ASSERT_NE(expected.find(transfer), std::string::npos);
    expected.replace(expected.find(transfer), transfer.size(),
                     "\r\n   Dry run: no file has been written. After a run without --dry-run,"
                     "\r\n   transfer the files in ASCII mode from the Windows to the");
    EXPECT_EQ(dry.out.substr(0, expected.size()), expected);
    EXPECT_EQ(dry.out.compare(expected.size(), heading.size(), heading), 0);
    EXPECT_EQ(dry.out.find("has been created"), std::string::npos);
    EXPECT_TRUE(dry.files.empty());
  }
}

// Files of every name a run writes, as an earlier phi/chi run and the
// operator left them, and one of no concern to the program.
const std::map<std::string, std::string> earlier_phichi_run = {
    {"nkcd.cmd", "POS PH=0.000\r\nCRYO RAMP 300.00   60.00   WAIT\r\n"},
    {"manip.kccd", "#\r\nclear\r\n"},
    {"TK_HTML.buf", "! TITLE: old phi/chi\r\n!\r\n"},
    {"TK_dirax_out.buf", "! TITLE: old phi/chi\r\n!\r\n300K_dirax_cell.out             300.00\r\n"},
    {"TK_nprocess_out.buf", "! TITLE: old phi/chi\r\n!\r\n"},
    {"TK_input", "old phi/chi     ! experiment label\r\n"},
    {"notes.txt", "kept\n"},
};

TEST(DryRun, LeavesTheDirectoryByteIdenticalAndNamesTheListsItWouldLeave) {
  const e2e::run_result r =
      e2e::run_vtcollect(example("omega_100_300K.answers"), dry_run(earlier_phichi_run));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.files, earlier_phichi_run);

  const std::vector<std::string> report = report_of(r.out);
  // What becomes of a file goes on the next line, under the counts, when
  // the line would pass 79 columns.
  const std::string under(23, ' ');
  for (const std::vector<std::string>& expected : std::vector<std::vector<std::string>>{
           {"  nkcd.cmd             would be written:     2827 bytes,     90 records,",
            under + "replacing a file"},
           {"  TK_HTML.buf          would be written:      469 bytes,     13 records,",
            under + "replacing a file"},
           {"  TK_denzo_x.buf       would be written:      469 bytes,     13 records, new"},
           {"  TK_dirax_out.buf     stays as it is; first line: ! TITLE: old phi/chi"},
           {"  TK_input             would be written:      750 bytes,     16 records,",
            under + "replacing a file"},
       }) {
    EXPECT_TRUE(holds(report, expected)) << expected.front() << "\nin\n" << listing(report);
  }
  for (const std::string& line : report) EXPECT_EQ(line.find("notes.txt"), std::string::npos);
  // The list of the earlier phi/chi run would sit beside this run's files.
  EXPECT_TRUE(holds(report, {"Warnings:",
                             "  ! TK_dirax_out.buf is left from an earlier run: this plan does not "
                             "write it,",
                             "    so it would not list the files of this run.",
                             ""}))
      << listing(report);
}

// The other way round: the omega lists of an earlier run stay beside a
// phi/chi plan, and something that is not a file stands in the way.
TEST(DryRun, NamesOmegaListsLeftBesideAPhiChiPlan) {
  e2e::run_options o = dry_run({{"TK_denzo_x.buf", "! TITLE: \x1b[31mred\r\n!\r\n"},
                                {"TK_denzo_out.buf", ""}});
  o.prepare = [](const std::filesystem::path& dir) {
    std::filesystem::create_directory(dir / "manip.kccd");
  };
  const e2e::run_result r = e2e::run_vtcollect(example("phichi_falling.answers"), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> report = report_of(r.out);
  EXPECT_TRUE(holds(report, {"  TK_denzo_x.buf       stays as it is; first line: ! TITLE: \\x1b[31mred",
                             "  TK_denzo_out.buf     stays as it is; its first line is empty"}))
      << listing(report);
  EXPECT_TRUE(holds(report, {"  ! TK_denzo_x.buf is left from an earlier run: this plan does not "
                             "write it,",
                             "    so it would not list the files of this run.",
                             "  ! TK_denzo_out.buf is left from an earlier run: this plan does not "
                             "write it,",
                             "    so it would not list the files of this run."}))
      << listing(report);
  const std::string in_the_way = "but in the way: something that is not a file";
  bool found = false;
  for (std::size_t i = 0; i + 1 < report.size(); ++i) {
    found = found || (report[i].rfind("  manip.kccd ", 0) == 0 &&
                      report[i + 1] == std::string(23, ' ') + in_the_way);
  }
  EXPECT_TRUE(found) << listing(report);
}

// Each row of the points table: number, temperature, name.
struct row {
  std::string number;
  std::string temperature;
  std::string name;
};

std::vector<row> point_rows(const std::vector<std::string>& report) {
  std::vector<row> rows;
  const std::string header = "  point  temperature  name   scans start   scans end";
  bool in_table = false;
  for (const std::string& line : report) {
    if (line == header) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (line.empty()) break;
    std::string name = line.substr(22, 4);
    name.erase(name.find_last_not_of(' ') + 1);
    rows.push_back({line.substr(0, 7), line.substr(14, 6), name});
  }
  return rows;
}

// The report shows every point that the real run's nkcd.cmd ramps to, with
// the name of its data files, and every file with its real bytes and records.
TEST(DryRun, ReportAgreesWithTheFilesOfARealRun) {
  const e2e::answer_set fine = {
      .label = "fine",
      .t_initial = "100",
      .t_final = "101",
      .t_step = "0.1",
      .ramp_speed = "6",
      .scan_type = "1",
      .distance = "40",
      .frame_width = "1",
      .scan_width = "30",
      .time_per_frame = "20",
      .t_ending = "293",
      .shutdown = "y",
      .execute = "y",
      .cell_method = "2",
      .continue_process = "n",
  };
  const e2e::answer_set low = {
      .label = "low",
      .t_initial = "90",
      .t_final = "120",
      .t_step = "7.5",
      .ramp_speed = "60",
      .scan_type = "2",
      .distance = "40",
      .time_per_frame = "10",
      .t_ending = "100",
      .shutdown = "n",
      .execute = "n",
      .cell_method = "0",
  };
  const e2e::answer_set wide = {
      .label = "wide",
      .t_initial = "370",
      .t_final = "90",
      .t_step = "280",
      .ramp_speed = "360",
      .scan_type = "1",
      .distance = "165",
      .frame_width = "2",
      .scan_width = "5",
      .time_per_frame = "1",
      .t_ending = "90",
      .shutdown = "n",
      .execute = "n",
      .cell_method = "1",
      .continue_process = "y",
      .space_group = "P 21 21 21",
  };
  const std::string cases[] = {
      example("omega_100_300K.answers"),
      example("phichi_falling.answers"),
      example("quick_check.answers"),
      fine.text(),
      low.text(),
      // Yes continues too (its first character is Y): typed where wide has y.
      e2e::answers(wide.lines_with(q::continue_process, {"Yes"})),
  };
  for (const std::string& answers : cases) {
    SCOPED_TRACE(answers);
    const e2e::run_result real = e2e::run_vtcollect(answers);
    const e2e::run_result dry = e2e::run_vtcollect(answers, dry_run());
    ASSERT_EQ(real.exit_code, 0) << real.err;
    ASSERT_EQ(dry.exit_code, 0) << dry.err;
    const std::vector<std::string> report = report_of(dry.out);

    std::vector<row> expected;
    std::string name;
    for (const std::string& r : split_records(real.files.at("nkcd.cmd"))) {
      if (r.rfind("FILENAME ", 0) == 0 && name.empty()) {
        name = r.substr(9, r.find('K') - 9 + 1);
        name.erase(0, name.find_first_not_of(' '));
        expected.back().name = name;
      }
      if (r.rfind("CRYO RAMP ", 0) == 0) {
        expected.push_back({right(std::to_string(expected.size() + 1), 7), r.substr(10, 6), ""});
        name.clear();
      }
    }
    expected.pop_back();  // the ramp to the ending temperature is no point
    const std::vector<row> shown = point_rows(report);
    ASSERT_EQ(shown.size(), expected.size()) << listing(report);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].number, expected[i].number);
      EXPECT_EQ(shown[i].temperature, expected[i].temperature);
      EXPECT_EQ(shown[i].name, expected[i].name);
    }

    for (const auto& [file, bytes] : real.files) {
      const std::string line = "  " + file + std::string(21 - file.size(), ' ') +
                               "would be written: " + right(std::to_string(bytes.size()), 8) +
                               " bytes, " + right(std::to_string(split_records(bytes).size()), 6) +
                               " records, new";
      EXPECT_TRUE(holds(report, {line})) << line << "\nin\n" << listing(report);
    }
    std::size_t file_lines = 0;
    for (const std::string& line : report) {
      file_lines += line.find(" would be written: ") != std::string::npos;
    }
    EXPECT_EQ(file_lines, real.files.size());
  }
}

// The example run of the README, worked out by hand. From 293 K to the
// first point, 100 K: 193 K at 120 K/h, 5790 s = 1:36:30. Each point scans
// 30 frames of 20 s, 600 s; each ramp of 20 K takes 600 s; so point k scans
// from 1:36:30 + (k - 1) * 20 min for 10 min. The last point, 300 K, ends at
// 5:06:30; 7 K down to 293 K take 210 s, 5:10:00 in all. The estimate is
// 6600 s of frames and 6000 s of ramps, 3 h 30 mn; with the 210 s, 3:33:30.
// Every time is whole, so nothing is cut.
TEST(DryRun, ReportOfTheReadmeExampleWorkedOutByHand) {
  const std::string answers = example("omega_100_300K.answers");
  const e2e::run_result dry = e2e::run_vtcollect(answers, dry_run());
  ASSERT_EQ(dry.exit_code, 0);
  // The script's size is taken from a real run rather than counted here.
  const std::string script = e2e::run_vtcollect(answers).files.at("manip.kccd");

  std::vector<std::string> expected = {
      "--- PLAN (dry run: no file was written) ---",
      "",
      "11 temperature points, 100.00 K to 300.00 K every 20.00 K, ramps at 120.00 K/h;",
      "each point scans 30 frames of 20.00 s, 600 s in all.",
      "Clock from the start of the experiment (h:mm:ss, the seconds begun): the",
      "ramps at the chosen speed, from room temperature (293 K) to the first point,",
      "between the points and to the ending temperature, and the frames. Left out:",
      "the waits for the temperature to settle, the dark frames, the detector",
      "readouts and the moves of the goniometer and the detector.",
      "",
      "  point  temperature  name   scans start   scans end",
  };
  for (int k = 1; k <= 11; ++k) {
    const int start = 5790 + (k - 1) * 1200;  // seconds
    auto clock = [](int s) {
      char text[16];
      std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
      return std::string(text);
    };
    const int kelvin = 100 + (k - 1) * 20;
    expected.push_back(right(std::to_string(k), 7) + "       " + std::to_string(kelvin) + ".00  " +
                       std::to_string(kelvin) + "K" + right(clock(start), 14) +
                       right(clock(start + 600), 12));
  }
  const std::vector<std::string> rest = {
      "",
      "The final temperature, 300.00 K, is the last point.",
      "",
      "Total acquisition time                  : 1:50:00 (6600 s)",
      "Total temperature control time          : 1:40:00 (6000 s)",
      "Estimate as printed                     : 3 h 30 mn (3:30:00)",
      "Estimate + ramp to the ending 293.00 K  : 3:33:30 (from 300.00 K: 0:03:30)",
      "Ramp from 293 K to the first point      : 1:36:30 (to 100.00 K)",
      "From the start to the ending temperature: 5:10:00",
      "",
      // Shutdown, execution, DENZOINDEX, processing in P21/c.
      "Temperature controller shut down        : yes, after the scans",
      "Scans executed by the script            : yes",
      "Cell determination                      : with DENZOINDEX, at every point",
      "Automatic processing                    : yes, in space group P21/c",
      "",
      "Warnings: none.",
      "",
      "Files in the current directory:",
      // 11 points of 8 records (249 bytes), then the position (55) and the ramp (33).
      "  nkcd.cmd             would be written:     2827 bytes,     90 records, new",
      "  manip.kccd           would be written: " + right(std::to_string(script.size()), 8) +
          " bytes, " + right(std::to_string(split_records(script).size()), 6) + " records, new",
      // Title (26 bytes), "!" (3), 11 points of 38 characters (40).
      "  TK_HTML.buf          would be written:      469 bytes,     13 records, new",
      "  TK_denzo_x.buf       would be written:      469 bytes,     13 records, new",
      "  TK_denzo_out.buf     would be written:      469 bytes,     13 records, new",
      "  TK_nprocess_out.buf  would be written:      469 bytes,     13 records, new",
      // 16 records: 718 characters and their CR LF.
      "  TK_input             would be written:      750 bytes,     16 records, new",
      "",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(listing(without_clock_and_picture(report_of(dry.out))), listing(expected));
  // The picture goes from 300 K to 100 K in rows of 20 K (10 K would take 21).
  const std::vector<std::string> report = report_of(dry.out);
  const auto picture = std::find(report.begin(), report.end(), picture_heading);
  ASSERT_NE(picture, report.end());
  ASSERT_GE(report.end() - picture, 13);
  for (int row = 0; row < 11; ++row) {
    EXPECT_TRUE(picture[1 + row].starts_with(right(std::to_string(300 - 20 * row), 5) + " |"))
        << picture[1 + row];
  }
}

// The warnings, each with the answers that call for it.
TEST(DryRun, WarnsOfWhatAnOperatorWouldNotWant) {
  const std::string seventy(70, 'L');
  struct warning_case {
    e2e::answer_set answers;
    std::vector<std::string> warnings;
  };
  const warning_case cases[] = {
      {omega_plain.with(q::t_step, "0").with(q::ramp_speed, "120"),
       {"  ! No temperature point: the step is 0 (a decimal comma is no decimal point:",
        "    0,5 reads as 0). nkcd.cmd would only ramp to the ending temperature."}},
      {phichi_plain.with(q::t_step, "0,5").with(q::ramp_speed, "120"),
       {"  ! No temperature point: the step is 0 (a decimal comma is no decimal point:",
        "    0,5 reads as 0). nkcd.cmd would only ramp to the ending temperature."}},
      {one_point_at_150(phichi_plain).with(q::label, ",").with(q::ramp_speed, "120"),
       {"  ! The label was never given (a comma or a slash): the files would carry",
        "    its 64 code-0 characters."}},
      {one_point_at_150(omega_plain)
           .with(q::label, "'" + seventy + "'")
           .with(q::ramp_speed, "120")
           .with(q::continue_process, "y")
           .with(q::space_group, "P 21/n 21/m 21/a extra"),
       {"  ! The label was cut to 64 characters (typed: 70).",
        "  ! The space group was cut to 16 characters (typed: 22)."}},
      // -280 needs seven characters.
      {phichi_plain.with(q::t_initial, "370")
           .with(q::t_final, "90")
           .with(q::t_step, "280")
           .with(q::ramp_speed, "360"),
       {"  ! The temperature step, -280.00 K, shows as ****** (manip.kccd, TK_input)."}},
      // 281 points of 180 frames of 120 s; 280 ramps of 1 K at 1 K/h.
      // From 293 K to 90 K, 203 h; 281 points of 6 h; 280 h of ramps
      // between them: 7808400 s to the last scans' end, 2169 h 0 mn.
      {omega_plain.with(q::t_initial, "90")
           .with(q::t_final, "370")
           .with(q::t_step, "1")
           .with(q::ramp_speed, "1")
           .with(q::frame_width, "0.5")
           .with(q::scan_width, "90")
           .with(q::time_per_frame, "120"),
       {"  ! The total acquisition time, 6069600 s, shows as ****** (the summary,",
        "    manip.kccd).",
        "  ! The total temperature control time, 1008000 s, shows as ****** (the",
        "    summary, manip.kccd).",
        "  Note: The plan runs longer than 7 days: the scans of its last point end",
        "    2169 h 0 mn after a start at 293 K, the ramps included."}},
      // A step as wide as 1e20 K gives the one point of 150 K; the warning
      // shows the value itself (1e20 in single precision), not asterisks.
      {one_point_at_150(phichi_plain).with(q::t_step, "1e20"),
       {"  ! The temperature step, 100000002004087734272 K, shows as ****** (manip.kccd,",
        "    TK_input)."}},
      // 100, 100.3, 100.6, 100.9: four points named 100K.
      {phichi_plain.with(q::t_final, "101").with(q::t_step, "0.3"),
       {"  ! 3 points get the file names of the point before (first: points 1 and 2,",
        "    both 100K): their files would overwrite each other.",
        "  Note: The final temperature, 101.00 K, is not a point: the last is point 4,",
        "    at 100.90 K."}},
      // 100 and 100.5 K both named 100K, 101 and 101.5 both 101K.
      {phichi_plain.with(q::t_final, "102").with(q::t_step, "0.5"),
       {"  ! 2 points get the file names of the point before (first: points 1 and 2,",
        "    both 100K): their files would overwrite each other."}},
      // 100.001 K is no point: the one point is at 100 K. A note, never
      // above "Warnings: none.".
      {phichi_plain.with(q::t_final, "100.001").with(q::t_step, "1"),
       {"  Note: The final temperature, 100.001 K, is not a point: the last is point 1,",
        "    at 100.00 K."}},
  };
  for (const warning_case& c : cases) {
    SCOPED_TRACE(c.answers.text());
    const e2e::run_result r = e2e::run_vtcollect(c.answers.text(), dry_run());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.files.empty());
    std::vector<std::string> block = {"Warnings:"};
    block.insert(block.end(), c.warnings.begin(), c.warnings.end());
    block.push_back("");
    EXPECT_TRUE(holds(report_of(r.out), block)) << listing(report_of(r.out));
  }
}

// Blanks after a label are no part of it: a field of 64 that drops only
// blanks has cut nothing.
TEST(DryRun, LabelCutOnlyWhenMoreThanBlanksWent) {
  const std::string sixty_four(64, 'L');
  const e2e::run_result kept = e2e::run_vtcollect(
      one_point_at_150(phichi_plain).with(q::label, "'" + sixty_four + "      '").text(),
      dry_run());
  EXPECT_TRUE(holds(report_of(kept.out), {"Warnings: none."})) << listing(report_of(kept.out));
  const e2e::run_result cut = e2e::run_vtcollect(
      one_point_at_150(phichi_plain).with(q::label, "'" + sixty_four + " x    '").text(),
      dry_run());
  EXPECT_TRUE(holds(report_of(cut.out), {"  ! The label was cut to 64 characters (typed: 66)."}))
      << listing(report_of(cut.out));
}

TEST(DryRun, NoPointGivesNoTableAndTheRampFromRoomTemperature) {
  const e2e::run_result r = e2e::run_vtcollect(
      phichi_plain.with(q::t_step, "0").with(q::t_ending, "233").text(),
      dry_run());
  const std::vector<std::string> report = report_of(r.out);
  // 293 K to 233 K at 60 K/h: one hour.
  EXPECT_TRUE(holds(report, {
                                "No temperature point.",
                                "",
                                "Total acquisition time                  : 0:00:00 (0 s)",
                                "Total temperature control time          : 0:00:00 (0 s)",
                                "Estimate as printed                     : 0 h 0 mn (0:00:00)",
                                "Estimate + ramp to the ending 233.00 K  : 1:00:00 (from 293 K: 1:00:00)",
                                "Ramp from 293 K to the first point      : no point",
                                "From the start to the ending temperature: 1:00:00",
                            }))
      << listing(report);
}

// A ramp of 193 K at 11 K/h takes 694800 / 11 = 63163.64 s, so no time of
// this one-point run is whole. First point: 63163.64 s, 17:32:43 on the
// clock; its 30 frames of 20 s end at 63763.64 s, 17:42:43; the ramp back to
// 293 K ends at 126927.27 s, 35:15:27. The ramp shown is what lies between
// the shown times, 17:32:44, so that 17:42:43 + 17:32:44 is 35:15:27 (each
// rounded on its own, 17:42:44 + 17:32:44 would miss 35:15:27 by a second).
// The estimate, 600 s of frames and no ramp, plus that ramp: 17:42:44.
TEST(DryRun, TimesAddUpWorkedOutByHand) {
  const e2e::run_result r = e2e::run_vtcollect(
      omega_plain.with(q::t_final, "100").with(q::t_step, "1").with(q::ramp_speed, "11").text(),
      dry_run());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> report = report_of(r.out);
  EXPECT_TRUE(holds(report, {
      "1 temperature point, 100.00 K to 100.00 K every 1.00 K, ramps at 11.00 K/h;",
      "each point scans 30 frames of 20.00 s, 600 s in all.",
  })) << listing(report);
  EXPECT_TRUE(holds(report, {
      "  point  temperature  name   scans start   scans end",
      "      1       100.00  100K      17:32:43    17:42:43",
      "",
      "The final temperature, 100.00 K, is the last point.",
      "",
      "Total acquisition time                  : 0:10:00 (600 s)",
      "Total temperature control time          : 0:00:00 (0 s)",
      "Estimate as printed                     : 0 h 10 mn (0:10:00)",
      "Estimate + ramp to the ending 293.00 K  : 17:42:44 (from 100.00 K: 17:32:44)",
      "Ramp from 293 K to the first point      : 17:32:43 (to 100.00 K)",
      "From the start to the ending temperature: 35:15:27",
  })) << listing(report);
}

// The small plan of the worked picture: 100 to 120 K by 10 K at 60 K/h, 10
// frames of 60 s, ending at 90 K.
const e2e::answer_set small_plan = omega_plain.with(q::t_final, "120")
                                       .with(q::t_step, "10")
                                       .with(q::scan_width, "10")
                                       .with(q::time_per_frame, "60")
                                       .with(q::t_ending, "90");

// The small plan of the worked picture, from 100 K: 100, 110, 120 K by 10 K
// at 60 K/h (10 min a ramp), 10 frames of 60 s (10 min of scans), then down
// to 90 K (30 min). No first ramp; 1:20:00 in all.
TEST(DryRun, StartTemperatureGivenAndThePictureWorkedOutByHand) {
  e2e::run_options o = dry_run();
  o.arguments.push_back("--start-temperature");
  o.arguments.push_back("100");
  const std::time_t before = std::time(nullptr);
  const e2e::run_result r = e2e::run_vtcollect(
      small_plan.text(),
      o);
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> report = report_of(r.out);
  EXPECT_TRUE(holds(report, {
      "ramps at the chosen speed, from the start (100 K) to the first point,",
  })) << listing(report);
  EXPECT_TRUE(holds(report, {
      "  point  temperature  name   scans start   scans end",
      "      1       100.00  100K       0:00:00     0:10:00",
      "      2       110.00  110K       0:20:00     0:30:00",
      "      3       120.00  120K       0:40:00     0:50:00",
      "",
      "The final temperature, 120.00 K, is the last point.",
      "",
      "Total acquisition time                  : 0:30:00 (1800 s)",
      "Total temperature control time          : 0:20:00 (1200 s)",
      "Estimate as printed                     : 0 h 50 mn (0:50:00)",
      "Estimate + ramp to the ending 90.00 K   : 1:20:00 (from 120.00 K: 0:30:00)",
      "Ramp from 100 K to the first point      : 0:00:00 (to 100.00 K)",
      "From the start to the ending temperature: 1:20:00",
  })) << listing(report);
  // If started now: 4800 s after a moment of the run, to the minute.
  auto ends = [](std::time_t start) {
    const std::time_t end = start + 4800;
    char text[32];
    std::strftime(text, sizeof text, "%a %d %b %H:%M", std::localtime(&end));
    return "Started now, it would end               : " + std::string(text);
  };
  EXPECT_TRUE(holds(report, {ends(before)}) || holds(report, {ends(after)})) << listing(report);
  std::vector<std::string> picture = worked_plan_picture();
  picture.push_back("");
  EXPECT_TRUE(holds(report, picture)) << listing(report);
}

// A start temperature that is no temperature is refused before anything is
// asked.
TEST(DryRun, StartTemperatureRefused) {
  for (const char* value : {"abc", "0", "1001", "-5", "100K", "nan", ""}) {
    SCOPED_TRACE(value);
    e2e::run_options o = dry_run();
    o.arguments.push_back(std::string("--start-temperature=") + value);
    const e2e::run_result r = e2e::run_vtcollect("x\n", o);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("option '--start-temperature' takes a temperature from 1 to 1000 K"),
              std::string::npos)
        << r.err;
  }
  // The bounds are temperatures it takes.
  for (const char* value : {"1", "1000", "77.5"}) {
    SCOPED_TRACE(value);
    e2e::run_options o = dry_run();
    o.arguments.push_back("--start-temperature");
    o.arguments.push_back(value);
    const e2e::run_result r = e2e::run_vtcollect(
        small_plan.text(),
        o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(holds(report_of(r.out),
                      {"ramps at the chosen speed, from the start (" + std::string(value) +
                       (std::string(value) == "77.5" ? "0" : "") + " K) to the first point,"}))
        << listing(report_of(r.out));
  }
}

// What the report says of values and choices, each worked out by hand.
TEST(DryRun, ReportSaysWhatIsTrue) {
  struct report_case {
    const char* what;
    e2e::answer_set answers;
    std::vector<std::string> block;
  };
  const report_case cases[] = {
      // 121 frames of 29.75 s: 3599.75 s, which the summary prints as 0 h 59
      // mn; the clock shows the seconds begun, 59:59, never a rounded 1:00:00.
      {"a clock that agrees with the printed estimate",
       one_point_at_150(omega_plain)
           .with(q::frame_width, "0.5")
           .with(q::scan_width, "60.5")
           .with(q::time_per_frame, "29.75")
           .with(q::t_ending, "150"),
       {"Total acquisition time                  : 0:59:59 (3599.75 s)",
        "Total temperature control time          : 0:00:00 (0 s)",
        "Estimate as printed                     : 0 h 59 mn (0:59:59)"}},
      // 100 to 101 by 0.125 K: the step is shown whole, not as 0.13.
      {"a step of more than two decimals",
       phichi_plain.with(q::t_final, "101").with(q::t_step, "0.125"),
       {"9 temperature points, 100.00 K to 101.00 K every 0.125 K, ramps at 60.00 K/h;"}},
      {"shutdown without execution, ROTINDEX, no processing",
       omega_plain.with(q::t_final, "120").with(q::shutdown, "y").with(q::cell_method, "2"),
       // Too long for 79 columns, a value goes on under its start.
       {"Temperature controller shut down        : no: it would follow the scans, which",
        "                                          are not executed",
        "Scans executed by the script            : no: the script leaves them out",
        "Cell determination                      : with ROTINDEX, at every point",
        "Automatic processing                    : no"}},
      {"phi/chi scans",
       phichi_plain.with(q::t_final, "120").with(q::execute, "y").with(q::cell_method, "1"),
       {"Temperature controller shut down        : no",
        "Scans executed by the script            : yes",
        "Cell determination                      : with phichi, at every point (phi/chi",
        "                                          scans)",
        "Automatic processing                    : not asked for phi/chi scans"}},
      {"no indexation, a space group with blanks",
       omega_plain.with(q::t_final, "120")
           .with(q::execute, "y")
           .with(q::continue_process, "y")
           .with(q::space_group, " P 21 21 21"),
       {"Cell determination                      : none",
        "Automatic processing                    : yes, in space group  P 21 21 21"}},
  };
  for (const report_case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result r = e2e::run_vtcollect(c.answers.text(), dry_run());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(holds(report_of(r.out), c.block)) << listing(report_of(r.out));
  }
}

// An answer that cannot be read ends a dry run as it ends a run: with the
// same status and diagnostic, and without a report.
TEST(DryRun, InputErrorsEndItAsTheyEndARun) {
  // Each input ends where the run has ended: after the answer it cannot
  // read, or at the scan type.
  const std::string inputs[] = {
      phichi_plain.with(q::t_initial, "abc").text_before(q::t_final),   // 4
      phichi_plain.with(q::t_initial, "1e39").text_before(q::t_final),  // 8
      phichi_plain.with(q::ramp_speed, "120").text_before(q::scan_type),  // 12
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const e2e::run_result plain = e2e::run_vtcollect(input);
    const e2e::run_result dry = e2e::run_vtcollect(input, dry_run({{"nkcd.cmd", "old\r\n"}}));
    EXPECT_NE(plain.exit_code, 0);
    EXPECT_EQ(dry.exit_code, plain.exit_code);
    EXPECT_EQ(dry.err, plain.err);
    EXPECT_EQ(dry.out, plain.out);
    EXPECT_EQ(dry.files, (std::map<std::string, std::string>{{"nkcd.cmd", "old\r\n"}}));
  }
}

}  // namespace
}  // namespace dry_run_test
