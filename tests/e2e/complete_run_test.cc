// Complete runs through the program: every console byte of the dialogue and
// every byte of every file written, for an omega-scan run with indexation and
// automatic processing, and for a phi/chi-scan run.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../expected_bytes.h"
#include "../expected_files.h"
#include "../expected_text.h"
#include "../support.h"
#include "../worked_examples.h"
#include "harness.h"

namespace complete_run_test {
namespace {

using namespace expected_script;
using namespace expected_text;
using e2e::q;

// A temperature point as its files show it: the whole temperature in names
// ({T}) and the fixed(6,2) temperature field ({F}).
struct point {
  std::string whole;
  std::string field;
};

void append(lines& to, std::initializer_list<std::string_view> more) {
  to.insert(to.end(), more.begin(), more.end());
}

void append(lines& to, const lines& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string replace_all(std::string s, std::string_view from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Appends `group` once per point, with {T} and {F} replaced by the point's.
void append_per_point(lines& to, const std::vector<point>& points,
                      std::initializer_list<std::string_view> group) {
  for (const point& p : points) {
    for (std::string_view line : group) {
      to.push_back(replace_all(replace_all(std::string(line), "{T}", p.whole), "{F}", p.field));
    }
  }
}

// The banner and the dialogue up to the scan type, as the console shows
// them: a record's first character, the line-start control, is not shown.
lines dialogue_opening() {
  return join({banner, label_prompt, temperature_header, initial_prompt, final_prompt, step_prompt,
               speed_prompt, scans_header, scan_type_menu, distance_prompt});
}

// ---------------------------------------------------------------------------
// Omega scans, 100 to 300 K by 20 K at 120 K/h, 40 mm, 1 degree per frame
// over 30 degrees, 20 s per frame, ending at 293 K, with controller shutdown,
// execution, denzoindex and processing in space group P21: the README's
// example run, with its own label and space group.
const e2e::answer_set omega_set = e2e::omega_example.with(e2e::q::label, "'Si crystal'")
                                      .with(e2e::q::space_group, "P21");
const std::string omega_answers = omega_set.text();

const std::vector<point> omega_points = {
    {"100", "100.00"}, {"120", "120.00"}, {"140", "140.00"}, {"160", "160.00"},
    {"180", "180.00"}, {"200", "200.00"}, {"220", "220.00"}, {"240", "240.00"},
    {"260", "260.00"}, {"280", "280.00"}, {"300", "300.00"},
};

std::string omega_console() {
  return e2e::screen(join({dialogue_opening(), frame_width_prompt, scan_width_prompt, time_prompt,
                          plan_of_11_omega_points, nkcd_cmd_created, options_up_to_the_menu,
                          continue_question, space_group_question,
                          lists_created({html_list_created, denzo_x_list_created,
                                         denzo_out_list_created, nprocess_list_created}),
                          closing_instructions}));
}

std::string omega_nkcd_cmd() {
  lines l;
  append_per_point(l, omega_points,
                   {
                       nkcd_cmd_layout::park_position,
                       "CRYO RAMP {F}  120.00   WAIT",
                       "POS PH=0.000 DX= 40.00 KA=60.000 TH=0.000 OM=158.959",
                       "FILENAME {T}K_0001.kcd",
                       "SCAN 10.00    30 REP=1 OM=1.00",
                       "FILENAME {T}K_drk.kcd",
                       "SCAN 10.00   1 REP=1 SC",
                       " ",
                   });
  append(l, {nkcd_cmd_layout::park_position, "CRYO RAMP 293.00  120.00   WAIT"});
  return e2e::records(l);
}

std::string omega_manip_kccd() {
  lines l = title_frame(scans::omega, true);
  append(l, {"echo ' >>>>> EXPERIMENT LABEL:    Si crystal'"});
  append(l, temperature_summary("100.00", "300.00", " 20.00", "120.00"));
  append(l, omega_scan_summary({.distance = " 40.00", .frame_width = "  1.00",
                                .total_width = " 30.00", .frames_per_scan = "    30",
                                .total_frames = "   330", .time_per_frame = " 20.00",
                                .acquisition = " 6600.", .control = " 6000.", .hours = "     3",
                                .minutes = "    30"}));
  append(l, data_collection(true));
  append(l, {
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with denzoindex'",
                "echo ' '",
            });
  append_per_point(l, omega_points,
                   {
                       "echo ''",
                       "echo ' >>> TK: {F} K ...................................'",
                       "denzoindex {T}K_*.kcd > {T}K_denzo_cell.out",
                       "cat {T}K_denzo_cell.out",
                       "nprocess {T}K_*.kcd {T}K_0001.x nogui noxdisp > nprocess_{T}K.out",
                       "cat nprocess_{T}K.out",
                       " ",
                   });
  append(l, indexation_end);
  append(l, processing_start);
  append_per_point(l, omega_points,
                   {
                       " ",
                       "echo ' >>> TK: {F} K:  process the data .....................  '",
                       "rm scale_all.sca",
                       "makescalein nogui {T}K_*.x spacegroup=P21 merge scalerestrain=0.001",
                       "mv scale_all.out scale_out_{T}K.out",
                       "cifin nogui scale_all.sca import_{T}K.cif",
                       "nreport nreport_{T}K.html",
                       "echo ' '",
                   });
  append(l, processing_end);
  return e2e::records(l);
}

// A list: its header, then `point_record` once per point.
std::string result_list(const std::string& label, const std::vector<point>& points,
                        std::initializer_list<std::string_view> point_record) {
  lines l = {"! TITLE: " + label, "!"};
  append_per_point(l, points, point_record);
  return e2e::records(l);
}

std::map<std::string, std::string> omega_files() {
  return {
      {"nkcd.cmd", omega_nkcd_cmd()},
      {"manip.kccd", omega_manip_kccd()},
      // Names padded to 32 columns, the temperature in columns 33 to 38.
      {"TK_HTML.buf",
       result_list("Si crystal", omega_points, {"nreport_{T}K.html               {F}"})},
      {"TK_denzo_x.buf",
       result_list("Si crystal", omega_points, {"{T}K_0001.x                     {F}"})},
      {"TK_denzo_out.buf",
       result_list("Si crystal", omega_points, {"{T}K_denzo_cell.out             {F}"})},
      {"TK_nprocess_out.buf",
       result_list("Si crystal", omega_points, {"nprocess_{T}K.out               {F}"})},
      {"TK_input", worked_omega_tk_input_bytes("Si crystal      ", "P21             ")},
  };
}

// ---------------------------------------------------------------------------
// Phi/chi scans, the default label, 300 down to 280 K by 10 K (typed as 10,
// made -10) at 60 K/h, 95.5 mm, 15 s per frame, an ending temperature of 80
// asked again and 90 accepted, no shutdown, execution, rotindex.

const e2e::answer_set phichi_set = {
    .label = "''",
    .t_initial = "300",
    .t_final = "280",
    .t_step = "10",
    .ramp_speed = "60",
    .scan_type = "2",
    .distance = "95.5",
    .time_per_frame = "15",
    .t_ending = {"80", "90"},
    .shutdown = "n",
    .execute = "y",
    .cell_method = "2",
};
const std::string phichi_answers = phichi_set.text();

const std::vector<point> phichi_points = {
    {"300", "300.00"}, {"290", "290.00"}, {"280", "280.00"},
};

std::string phichi_console() {
  // 3 points of 8 frames, 3 * 8 * 15 s of acquisition, 2 ramps of 10 K at
  // 60 K/h, 1560 s in all; the ending temperature 80 asked again; no continue
  // question for phi/chi scans.
  return e2e::screen(join({dialogue_opening(), time_prompt,
                          plan_summary("     8", "    24", "  360.", " 1200.", "     0", "    26"),
                          ending_header, ending_prompt, ending_prompt, nkcd_cmd_created,
                          options_up_to_the_menu, lists_created({dirax_list_created}),
                          closing_instructions}));
}

std::string phichi_nkcd_cmd() {
  lines l;
  append_per_point(l, phichi_points,
                   {
                       nkcd_cmd_layout::park_position,
                       "CRYO RAMP {F}   60.00   WAIT",
                       "POS ph=-182.500 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_1001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=179.6573 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_2001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=-92.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_3001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=-90.3427 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_4001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=-2.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_5001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=-0.3427 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_6001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       "POS ph=87.5000 dx= 95.50 ka=24.8792 th=0.000 om=171.9320",
                       "FILENAME {T}K_7001.kcd",
                       "SCAN  7.50 1 REP=1 PH=5.000",
                       "POS ph=89.6573 dx= 95.50 ka=18.3043 th=0.000 om=174.0893",
                       "FILENAME {T}K_8001.kcd",
                       "SCAN  7.50 1 REP=1 PH=0.6418 OM=-4.3582 KA=13.1854",
                       " ",
                   });
  append(l, {nkcd_cmd_layout::park_position, "CRYO RAMP  90.00   60.00   WAIT"});
  return e2e::records(l);
}

std::string phichi_manip_kccd() {
  lines l = title_frame(scans::phichi, true);
  append(l, {"echo ' >>>>> EXPERIMENT LABEL:    VELKO - Tolvik'"});
  append(l, temperature_summary("300.00", "280.00", "-10.00", " 60.00"));
  append(l, phichi_scan_summary({.distance = " 95.50", .time_per_frame = " 15.00",
                                 .acquisition = "  360.", .control = " 1200.", .hours = "     0",
                                 .minutes = "    26"}));
  append(l, data_collection(false));
  append(l, {
                "echo ' '",
                "echo ' >>>>> Cell parameters determination with rotindex'",
                "echo ' '",
            });
  append_per_point(l, phichi_points,
                   {
                       "echo ''",
                       "echo ' >>> TK: {F} K ...................................'",
                       "phichi {T}K_*.kcd  > {T}K_dirax_cell.out",
                       "cp phichi.rmat phichi_{T}.rmat",
                       " ",
                   });
  append(l, indexation_end);
  return e2e::records(l);
}

std::map<std::string, std::string> phichi_files() {
  return {
      {"nkcd.cmd", phichi_nkcd_cmd()},
      {"manip.kccd", phichi_manip_kccd()},
      {"TK_HTML.buf", e2e::records({"! TITLE: VELKO - Tolvik", "!"})},
      {"TK_dirax_out.buf",
       result_list("VELKO - Tolvik", phichi_points, {"{T}K_dirax_cell.out             {F}"})},
      {"TK_nprocess_out.buf", e2e::records({"! TITLE: VELKO - Tolvik", "!"})},
      // The space group was never asked: 16 code-0 characters.
      {"TK_input", tk_input::bytes({"VELKO - Tolvik  ", "300.00", "280.00", "-10.00", " 60.00", "2",
                                    " 95.50", "  0.00", "  0.00", " 15.00", " 90.00", "n", "y", "2",
                                    "n", std::string(16, '\0')})},
  };
}

// ---------------------------------------------------------------------------

struct complete_run {
  const char* name;
  const std::string* answers;
  std::string (*console)();
  std::map<std::string, std::string> (*files)();
  // Standard error: the answers taken otherwise than typed.
  std::string warnings;
};

void PrintTo(const complete_run& c, std::ostream* os) { *os << c.name; }

const complete_run omega_run = {"omega", &omega_answers, omega_console, omega_files, ""};
// The empty label is replaced by the default one, and the ending
// temperature 80 is asked again: both named on standard error.
const complete_run phichi_run = {
    "phichi", &phichi_answers, phichi_console, phichi_files,
    "vtcollect: warning: input line " + std::to_string(phichi_set.line_of(q::label)) +
        ", the experiment label: \"''\" is blank: replaced by the default "
        "label \"VELKO - Tolvik\"\r\n"
        "vtcollect: warning: input line " + std::to_string(phichi_set.line_of(q::t_ending)) +
        ", the ending temperature: \"80\" is out of range: not taken; the next line answers the "
        "same question\r\n"};

// Every file the program may write, in every kind of run.
const char* const every_file_name[] = {"nkcd.cmd",         "manip.kccd",       "TK_HTML.buf",
                                       "TK_denzo_x.buf",   "TK_denzo_out.buf", "TK_dirax_out.buf",
                                       "TK_nprocess_out.buf", "TK_input"};

void expect_files(const e2e::run_result& r, const std::map<std::string, std::string>& expected) {
  EXPECT_EQ(test_support::names_of(r.files), test_support::names_of(expected));
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    auto found = r.files.find(name);
    ASSERT_NE(found, r.files.end());
    EXPECT_EQ(found->second, bytes);
  }
}

class CompleteRun : public testing::TestWithParam<complete_run> {};

TEST_P(CompleteRun, EveryConsoleAndFileByte) {
  const complete_run& c = GetParam();
  const e2e::run_result r = e2e::run_vtcollect(*c.answers);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, c.warnings);
  EXPECT_EQ(r.out, c.console());
  expect_files(r, c.files());
}

// Every file left by an earlier, longer run under any name is replaced whole
// when this run writes it: no old record stays after this run's last one, and
// nothing is appended to the old text. A file the run does not write is left
// as it was.
TEST_P(CompleteRun, LongerFilesFromAnEarlierRunAreReplaced) {
  const complete_run& c = GetParam();
  std::string old_text;
  for (int i = 0; i < 500; ++i) old_text += "a record of an earlier run, longer than this one\r\n";
  e2e::run_options options;
  std::map<std::string, std::string> expected = c.files();
  for (const char* name : every_file_name) {
    options.files_before[name] = old_text;
    auto written = expected.find(name);
    if (written == expected.end()) {
      expected[name] = old_text;
    } else {
      ASSERT_GT(old_text.size(), written->second.size()) << name;  // a tail would remain if not cut
    }
  }

  const e2e::run_result r = e2e::run_vtcollect(*c.answers, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, c.warnings);
  EXPECT_EQ(r.out, c.console());
  expect_files(r, expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, CompleteRun, testing::Values(omega_run, phichi_run),
                         [](const testing::TestParamInfo<complete_run>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace complete_run_test
