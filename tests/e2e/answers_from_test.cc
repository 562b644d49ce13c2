// --answers-from: the answers recorded in a TK_input, printed again, give
// the files of the run that wrote it; a file that is no answer record is
// refused with the record at fault, and nothing is printed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../expected_files.h"
#include "../support.h"
#include "harness.h"
#include "memory_limits.h"
#include "reference_runs.h"
#include "terminal_run.h"

namespace answers_from_test {
namespace {

using e2e::q;

// The line `question` takes in the answers printed for `set`: as in the set,
// the printed answers asking the same questions in the same order.
std::string line_of(const e2e::answer_set& set, q question) {
  return "line " + std::to_string(set.line_of(question));
}

// Phi/chi scans, no shutdown, no execution, no indexation: the base of the
// sets below that do not need the omega questions.
const e2e::answer_set phichi_x = {
    .label = "x", .t_initial = "150", .t_final = "150", .t_step = "1", .ramp_speed = "120",
    .scan_type = "2", .distance = "40", .time_per_frame = "20", .t_ending = "293",
    .shutdown = "n", .execute = "n", .cell_method = "0"};
// Omega scans, the same, no processing.
const e2e::answer_set omega_x = {
    .label = "x", .t_initial = "100", .t_final = "140", .t_step = "20", .ramp_speed = "60",
    .scan_type = "1", .distance = "40", .frame_width = "1", .scan_width = "30",
    .time_per_frame = "20", .t_ending = "293", .shutdown = "n", .execute = "n",
    .cell_method = "0", .continue_process = "n"};

std::string example(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "examples" / name;
  EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
  return test_support::read_file(p);
}

e2e::run_options answers_from(std::map<std::string, std::string> files,
                              std::vector<std::string> arguments = {"--answers-from", "TK_input"}) {
  e2e::run_options o;
  o.files_before = std::move(files);
  o.arguments = std::move(arguments);
  return o;
}

// A run of `answers`, the answers printed from its TK_input, and a plain
// run of those.
struct round_trip {
  e2e::run_result original;
  e2e::run_result printed;
  e2e::run_result repeated;
};

round_trip repeat(const std::string& answers) {
  round_trip t;
  t.original = e2e::run_vtcollect(answers);
  EXPECT_EQ(t.original.exit_code, 0) << t.original.err;
  const std::map<std::string, std::string> record = {{"TK_input", t.original.files["TK_input"]}};
  t.printed = e2e::run_vtcollect("", answers_from(record));
  EXPECT_EQ(t.printed.exit_code, 0) << t.printed.err;
  EXPECT_EQ(t.printed.files, record) << "--answers-from changes no file";
  t.repeated = e2e::run_vtcollect(t.printed.out);
  return t;
}

// Answers that a run records as they are, and answers that it takes
// otherwise than typed (Yes, ' y', 3 at the menu): TK_input keeps what
// they meant, which is what the printed answers say.
std::vector<std::string> runs_of_every_kind() {
  return {
      example("omega_100_300K.answers"),  // shutdown, execution, DENZOINDEX, processing
      // Phi/chi scans, the step typed 50 and walked as -50.
      e2e::answer_set{.label = "'PhiChi falling'", .t_initial = "300", .t_final = "100",
                      .t_step = "50", .ramp_speed = "60", .scan_type = "2", .distance = "50",
                      .time_per_frame = "30", .t_ending = "300", .shutdown = "n", .execute = "y",
                      .cell_method = "1"}
          .text(),
      example("quick_check.answers"),     // one point, no processing
      e2e::answer_set{.label = "'Bob''s crystal'", .t_initial = "100", .t_final = "150",
                      .t_step = "2.5", .ramp_speed = "7.5", .scan_type = "1", .distance = "25.25",
                      .frame_width = "0.7", .scan_width = "89.9", .time_per_frame = "7.25",
                      .t_ending = "90", .shutdown = "n", .execute = "n", .cell_method = "2",
                      .continue_process = "y", .space_group = " P 21 21 21"}
          .text(),
      e2e::answer_set{.label = "'  two  blanks'", .t_initial = "370", .t_final = "90",
                      .t_step = "-70", .ramp_speed = "360", .scan_type = "1", .distance = "165",
                      .frame_width = "2", .scan_width = "5", .time_per_frame = "120",
                      .t_ending = "370", .shutdown = "y", .execute = "n", .cell_method = "0",
                      .continue_process = "n"}
          .text(),
      e2e::answer_set{.label = "x", .t_initial = "150", .t_final = "150", .t_step = "10",
                      .ramp_speed = "1", .scan_type = "2", .distance = "40",
                      .time_per_frame = "1", .t_ending = "90", .shutdown = "y", .execute = "n",
                      .cell_method = "0"}
          .text(),
      e2e::answer_set{.label = "'Sixteen chars ok'", .t_initial = "100", .t_final = "120",
                      .t_step = "20", .ramp_speed = "60", .scan_type = "2", .distance = "40",
                      .time_per_frame = "20", .t_ending = "293", .shutdown = "n", .execute = "y",
                      .cell_method = "2"}
          .text(),
      omega_x
          .with(q::label, "slips")
          .with(q::shutdown, "Yes")
          .with(q::execute, "' y'")
          .with(q::cell_method, "3")
          .with(q::continue_process, "Y")
          .with(q::space_group, "P-1")
          .text(),
  };
}

// The printed answers, fed to a plain run, give the original files byte
// for byte, and its console too: a plain run shows no answer.
TEST(AnswersFrom, PlainRunOfThePrintedAnswersGivesTheSameFiles) {
  for (const std::string& answers : runs_of_every_kind()) {
    SCOPED_TRACE(answers);
    const round_trip t = repeat(answers);
    // Only the label of exactly 16 characters draws a note: the record
    // cannot tell it from a longer one.
    const bool fills_16 = answers.rfind("'Sixteen chars ok'", 0) == 0;
    EXPECT_EQ(t.printed.err,
              fills_16 ? "vtcollect: --answers-from: 'TK_input': record 1 keeps the first 16 "
                         "characters of the label and all are used: if it was longer, complete "
                         "it on line 1.\r\n"
                       : "");
    EXPECT_EQ(t.repeated.exit_code, 0) << t.repeated.err;
    EXPECT_EQ(t.repeated.files, t.original.files);
    EXPECT_EQ(t.repeated.out, t.original.out);
  }
}

// --batch takes the printed answers, comments and all.
TEST(AnswersFrom, BatchRunOfThePrintedAnswersGivesTheSameFiles) {
  for (const std::string& answers : runs_of_every_kind()) {
    SCOPED_TRACE(answers);
    const round_trip t = repeat(answers);
    e2e::run_options batch;
    batch.arguments = {"--batch"};
    const e2e::run_result r = e2e::run_vtcollect(t.printed.out, batch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files, t.original.files);
  }
}

// The README's example run, worked out by hand: one answer per line in the
// order of the dialogue, the comments in column 19, CR LF as in every file.
TEST(AnswersFrom, PrintsTheExampleRunAsAnAnswerFile) {
  const round_trip t = repeat(example("omega_100_300K.answers"));
  EXPECT_EQ(t.printed.out, e2e::records(expected_answers::example_run));
}

// What TK_input cannot give back is said on standard error; the answers
// are printed all the same.
TEST(AnswersFrom, SaysWhatTheRecordCannotGiveBack) {
  // 'PhiChi falling 300-100 K' keeps its first 16 characters: the lists and
  // the script carry the shorter label, everything else is the same.
  const round_trip cut = repeat(example("phichi_falling.answers"));
  EXPECT_EQ(cut.printed.err,
            "vtcollect: --answers-from: 'TK_input': record 1 keeps the first 16 characters of "
            "the label and all are used: if it was longer, complete it on line 1.\r\n");
  EXPECT_EQ(cut.repeated.files.at("nkcd.cmd"), cut.original.files.at("nkcd.cmd"));
  EXPECT_EQ(cut.repeated.files.at("TK_input"), cut.original.files.at("TK_input"));
  EXPECT_NE(cut.repeated.files.at("manip.kccd"), cut.original.files.at("manip.kccd"));

  // From 150 down to 100 K, a step of -150 is too wide for its field, but
  // any such step gives the one point at 150 K: -100 gives the same files.
  const e2e::answer_set wide_step =
      phichi_x.with(q::t_final, "100").with(q::t_step, "150").with(q::ramp_speed, "60");
  const round_trip wide = repeat(wide_step.text());
  EXPECT_EQ(wide.printed.err,
            "vtcollect: --answers-from: 'TK_input': record 4 shows the temperature step as "
            "******; any step that wide gives the one point at the initial temperature, as -100 "
            "on " + line_of(wide_step, q::t_step) + " does.\r\n");
  EXPECT_EQ(wide.repeated.files, wide.original.files);

  // From 300 down to 100 K it would not: -150 gives two points, -100 three.
  const e2e::answer_set lost_step = wide_step.with(q::t_initial, "300");
  const round_trip lost = repeat(lost_step.text());
  EXPECT_EQ(test_support::record_at(lost.printed.out, 3),
            "******            ! temperature step (K)");
  EXPECT_EQ(lost.printed.err,
            "vtcollect: --answers-from: 'TK_input': record 4 shows the temperature step as "
            "******: its value is lost (-100 K or below); write it on " +
                line_of(lost_step, q::t_step) + " instead of the "
            "asterisks.\r\n");
  // Until it is written there, a run refuses the asterisks.
  EXPECT_EQ(lost.repeated.exit_code, 8);
  EXPECT_TRUE(lost.repeated.files.empty());
}

// A label answered with a comma keeps the 16 code-0 characters that the
// record starts with, and the files carry 64 of them: the printed answers
// give a comma again, which alone writes those files, and say so on one
// line, whether or not the files lie beside the record. --batch refuses a
// comma, as it refused the original answers.
TEST(AnswersFrom, ALabelAnsweredWithACommaIsPrintedAsOne) {
  const std::string answers = omega_x.with(q::label, ",").text();
  const std::string note =
      "vtcollect: --answers-from: 'TK_input': record 1 holds no label: the run took a comma "
      "for it, and its files carry 64 code-0 characters for the label; line 1 gives the comma "
      "again, which a plain run takes as that run did and --batch refuses.\r\n";
  const round_trip t = repeat(answers);
  ASSERT_TRUE(t.original.files.at("TK_input").starts_with(std::string(16, '\0') +
                                                          "! experiment label\r\n"));
  ASSERT_NE(t.original.files.at("TK_HTML.buf").find(std::string(64, '\0')), std::string::npos);
  EXPECT_TRUE(t.printed.out.starts_with(",                 ! experiment label\r\n"))
      << t.printed.out;
  EXPECT_EQ(t.printed.err, note);
  EXPECT_EQ(t.repeated.exit_code, 0) << t.repeated.err;
  EXPECT_EQ(t.repeated.files, t.original.files);

  const e2e::run_result beside = e2e::run_vtcollect("", answers_from(t.original.files));
  EXPECT_EQ(beside.exit_code, 0);
  EXPECT_EQ(beside.out, t.printed.out);
  EXPECT_EQ(beside.err, note);

  e2e::run_options batch;
  batch.arguments = {"--batch"};
  const e2e::run_result refused = e2e::run_vtcollect(t.printed.out, batch);
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_TRUE(refused.err.starts_with("vtcollect: --batch: input line 1, the experiment label:"))
      << refused.err;
}

// ---- the files of the run beside the record

// What --answers-from says of the files beside the record, line by line.
std::string said(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view line : lines) s += "vtcollect: --answers-from: " + std::string(line) + "\r\n";
  return s;
}

// A line naming a file that the printed answers would write otherwise.
std::string differs(std::string_view file, std::string_view what) {
  return "'" + std::string(file) + "' is not what the printed answers write: " +
         std::string(what) + ".";
}

const std::string not_explained =
    "'TK_input': the printed answers do not give the files beside it again, nor do the values "
    "of the record given a third decimal: the files may have been edited or come from another "
    "run, or an answer had more decimals.";

// A run of `answers`; then --answers-from on its TK_input alone, and with
// the run's other files beside it as `beside` leaves them. The exit status
// is the same either way, and no file changes.
struct beside_check {
  e2e::run_result original;
  e2e::run_result alone;
  e2e::run_result with_files;
};

beside_check check_beside(const std::string& answers,
                          const std::function<void(std::map<std::string, std::string>&)>& beside =
                              [](std::map<std::string, std::string>&) {},
                          const std::function<void(const std::filesystem::path&)>& prepare = {}) {
  beside_check c;
  c.original = e2e::run_vtcollect(answers);
  EXPECT_EQ(c.original.exit_code, 0) << c.original.err;
  c.alone = e2e::run_vtcollect("", answers_from({{"TK_input", c.original.files["TK_input"]}}));
  std::map<std::string, std::string> files = c.original.files;
  beside(files);
  e2e::run_options o = answers_from(files);
  o.prepare = prepare;
  o.time_limit = 60;
  c.with_files = e2e::run_vtcollect("", o);
  EXPECT_EQ(c.with_files.exit_code, c.alone.exit_code);
  // What `prepare` made is looked at by its test.
  std::map<std::string, std::string> left = c.with_files.files;
  std::erase_if(left, [&files](const auto& f) { return !files.contains(f.first); });
  EXPECT_TRUE(left == files) << "--answers-from changes no file";
  return c;
}

// When the files of the run lie beside its record, they are what the
// printed answers write: nothing is said, not even that a label using all
// 16 characters kept of it may have been longer, since the files that hold
// it agree.
TEST(AnswersFrom, FilesOfTheRunBesideAgreeAndNothingIsSaid) {
  for (const std::string& answers : runs_of_every_kind()) {
    SCOPED_TRACE(answers);
    const beside_check c = check_beside(answers);
    EXPECT_EQ(c.with_files.out, c.alone.out);
    EXPECT_EQ(c.with_files.err, "");
  }
  // nkcd.cmd alone holds no label: the note stays.
  const std::vector<std::string> runs = runs_of_every_kind();
  const auto sixteen = std::find_if(runs.begin(), runs.end(), [](const std::string& a) {
    return a.starts_with("'Sixteen chars ok'");
  });
  ASSERT_NE(sixteen, runs.end());
  const beside_check command_file_alone =
      check_beside(*sixteen, [](std::map<std::string, std::string>& f) {
        std::erase_if(f, [](const auto& e) { return e.first != "nkcd.cmd" && e.first != "TK_input"; });
      });
  EXPECT_NE(command_file_alone.alone.err, "");
  EXPECT_EQ(command_file_alone.with_files.err, command_file_alone.alone.err);
}

// The printed answers with the value of answer line `line` (from 1) made
// `value`: the comment stays in column 19, after one blank at least.
std::string with_value(const std::string& printed, std::size_t line, const std::string& value) {
  std::size_t at = 0;
  for (std::size_t n = 1; n < line; ++n) at = printed.find("\r\n", at) + 2;
  const std::size_t comment = printed.find("! ", at);
  std::string padded = value;
  padded.resize(std::max<std::size_t>(value.size() + 1, 18), ' ');
  return printed.substr(0, at) + padded + printed.substr(comment);
}

// Where the files beside the record prove what it lost, the printed answers
// hold it, and one line says what was taken from the files; where nothing
// explains them, that is said first, then each file with its first
// differing line. Worked out from the layouts of the files: nkcd.cmd has 8
// records a point of omega scans, its ramp second; manip.kccd (scans not
// executed) has the label in record 15, the speed in record 23 and the
// total frames in record 30; a list has its header in 2 records, then a
// record a point (its name to column 32, then the temperature).
TEST(AnswersFrom, TakesFromTheFilesBesideWhatTheRecordLost) {
  using files = std::map<std::string, std::string>;
  // 100 to 101 K every 0.125 K: 9 points, the third at 100.25 K. Recorded
  // as 0.13, the step gives 8 points, the third at 100.26 K.
  const e2e::answer_set step_set = omega_x.with(q::t_final, "101").with(q::t_step, "0.125");
  const std::string step_answers = step_set.text();
  const std::size_t step_line = step_set.line_of(q::t_step);
  const std::string step_taken =
      "'TK_input': " + line_of(step_set, q::t_step) + " gives 0.125 as the temperature step, "
      "which gives the files beside it again; record 4 rounds it to 0.13.";
  // Its 16th character a blank: the record keeps "ABCDEFGHIJKLMNO ".
  const std::string label_answers = omega_x.with(q::label, "'ABCDEFGHIJKLMNO PQRS'").text();
  const std::string quick = example("quick_check.answers");
  const std::string nothing_proves =
      "'TK_input': nothing proves the answers that wrote the files beside it: neither the "
      "printed answers nor the record's values given a third decimal give them again. The "
      "files were edited or come from another run, or an answer had more decimals; the "
      "printed answers are the record's.";
  // Every file, the record too, carried to the Linux PC in ASCII mode.
  const auto carried_in_ascii_mode = [](files& f) {
    for (auto& [name, bytes] : f) std::erase(bytes, '\r');
  };
  const std::string carried_lf =
      " lines with LF alone (as carried in ASCII mode), where a run ends them with CR LF: "
      "compared line by line.";
  struct beside_case {
    const char* what;
    std::string answers;
    std::function<void(files&)> beside;
    std::vector<std::pair<std::size_t, std::string>> taken;  // line, value
    std::string err;
  };
  const beside_case cases[] = {
      {"a step with a third decimal", step_answers, [](files&) {}, {{step_line, "0.125"}},
       said({step_taken})},
      // 20.125 s a frame is recorded as 20.13: the script's acquisition
      // time, 5434 s, becomes 5435 s once the step is right. Neither value
      // alone gives the files again; both do.
      {"a step and a time per frame with a third decimal",
       step_set.with(q::time_per_frame, "20.125").text(),
       [](files&) {},
       {{step_line, "0.125"}, {step_set.line_of(q::time_per_frame), "20.125"}},
       said({step_taken, "'TK_input': " + line_of(step_set, q::time_per_frame) +
                             " gives 20.125 as the time per frame, which gives the files beside "
                             "it again; record 10 rounds it to 20.13."})},
      // 0.145 is a little less in single precision, and recorded as 0.14:
      // the value with a third decimal lies above the one recorded.
      {"a step with a third decimal that the record rounds down",
       omega_x.with(q::t_final, "101").with(q::t_step, "0.145").text(), [](files&) {},
       {{step_line, "0.145"}},
       said({"'TK_input': " + line_of(step_set, q::t_step) + " gives 0.145 as the temperature "
             "step, which gives the files beside it again; record 4 rounds it to 0.14."})},
      // From 212 down to 210.875 K every 1.125 K: two points. Recorded as
      // 210.88 and -1.13, the series has one; with either value alone it has
      // one still; with both, the second point, written 210.88, is the
      // final temperature.
      {"a final temperature and a step that give the last point only together",
       omega_x.with(q::t_initial, "212")
           .with(q::t_final, "210.875")
           .with(q::t_step, "1.125")
           .text(),
       [](files&) {},
       {{step_set.line_of(q::t_final), "210.875"}, {step_line, "-1.125"}},
       said({"'TK_input': " + line_of(step_set, q::t_final) + " gives 210.875 as the final "
             "temperature, which gives the files beside it again; record 3 rounds it to 210.88.",
             "'TK_input': " + line_of(step_set, q::t_step) + " gives -1.125 as the temperature "
             "step, which gives the files beside it again; record 4 rounds it to -1.13."})},
      // The lists hold the label whole, at 16 characters: it was no longer,
      // and that it might have been is not said.
      {"a step with a third decimal and a label of exactly 16 characters",
       step_set.with(q::label, "'Sixteen chars ok'").text(), [](files&) {},
       {{step_line, "0.125"}}, said({step_taken})},
      {"the same with nkcd.cmd alone beside the record", step_answers,
       [](files& f) {
         for (const char* name : {"manip.kccd", "TK_HTML.buf", "TK_nprocess_out.buf"}) f.erase(name);
       },
       {{step_line, "0.125"}}, said({step_taken})},
      {"a label of 20 characters, its 16th a blank", label_answers, [](files&) {},
       {{1, "'ABCDEFGHIJKLMNO PQRS'"}},
       said({"'TK_input': line 1 gives the label as the files beside it hold it, all 20 "
             "characters of \"ABCDEFGHIJKLMNO PQRS\"; record 1 keeps its first 16."})},
      // No list beside it: the label comes from the script, where the shell
      // quoting writes the apostrophe '\''. What the record lost is no
      // longer said to be lost.
      {"a label with an apostrophe, the script alone beside the record",
       omega_x.with(q::label, "'Bob''s crystal at 100 K'").text(),
       [](files& f) {
         for (const char* name : {"nkcd.cmd", "TK_HTML.buf", "TK_nprocess_out.buf"}) f.erase(name);
       },
       {{1, "'Bob''s crystal at 100 K'"}},
       said({"'TK_input': line 1 gives the label as the files beside it hold it, all 22 "
             "characters of \"Bob's crystal at 100 K\"; record 1 keeps its first 16."})},
      // A label with letters beyond ASCII, counted in characters: 20 of
      // them in 24 bytes.
      {"a label of 19 characters, three of them two bytes long",
       omega_x.with(q::label, "'Crist\xc3\xa1l \xc3\xa0 100 K, \xc3\xa9t\xc3\xa9'").text(),
       [](files&) {}, {{1, "'Crist\xc3\xa1l \xc3\xa0 100 K, \xc3\xa9t\xc3\xa9'"}},
       said({"'TK_input': line 1 gives the label as the files beside it hold it, all 20 "
             "characters of \"Crist\\xc3\\xa1l \\xc3\\xa0 100 K, \\xc3\\xa9t\\xc3\\xa9\"; "
             "record 1 keeps its first 16."})},
      // One point at 293 K at 360 K/h; the ramp speed edited to 120 in
      // nkcd.cmd alone: the script's summary still shows the record's 360.
      {"nkcd.cmd edited by hand", quick,
       [](files& f) {
         std::string& cmd = f.at("nkcd.cmd");
         cmd.replace(cmd.find("CRYO RAMP 293.00  360.00"), 24, "CRYO RAMP 293.00  120.00");
       },
       {},
       said({nothing_proves,
             differs("nkcd.cmd", "line 2 holds \"CRYO RAMP 293.00  120.00   WAIT\", they write "
                                 "\"CRYO RAMP 293.00  360.00   WAIT\"")})},
      {"nkcd.cmd cut inside a record", quick,
       [](files& f) { f.at("nkcd.cmd").resize(61); },  // its first record is 53 characters
       {},
       said({nothing_proves,
             differs("nkcd.cmd", "line 2 holds \"CRYO R\" without its CR LF, they write \"CRYO "
                                 "RAMP 293.00  360.00   WAIT\"")})},
      {"files with LF alone, the same otherwise", quick, carried_in_ascii_mode, {},
       said({"'nkcd.cmd', 'manip.kccd', 'TK_HTML.buf', 'TK_denzo_x.buf', 'TK_denzo_out.buf', "
             "'TK_nprocess_out.buf' end their" + carried_lf})},
      {"files with LF alone and a step with a third decimal", step_answers,
       carried_in_ascii_mode, {{step_line, "0.125"}},
       said({"'nkcd.cmd', 'manip.kccd', 'TK_HTML.buf', 'TK_nprocess_out.buf' end their" +
                 carried_lf,
             step_taken})},
      {"one file with LF alone", quick,
       [](files& f) { std::erase(f.at("TK_HTML.buf"), '\r'); }, {},
       said({"'TK_HTML.buf' ends its" + carried_lf})},
      {"files missing beside the record", quick,
       [](files& f) {
         for (const char* name : {"manip.kccd", "TK_HTML.buf", "TK_denzo_x.buf"}) f.erase(name);
       },
       {}, ""},
      // A list that the recorded run did not write (no cell determination)
      // is an earlier run's: not compared.
      {"a list of another run", step_answers,
       [](files& f) {
         f["TK_denzo_x.buf"] = "! TITLE: other\r\n!\r\n";
         for (const char* name : {"manip.kccd", "TK_HTML.buf", "TK_nprocess_out.buf"}) f.erase(name);
       },
       {{step_line, "0.125"}}, said({step_taken})},
  };
  for (const beside_case& c : cases) {
    SCOPED_TRACE(c.what);
    const beside_check r = check_beside(c.answers, c.beside);
    EXPECT_EQ(r.with_files.err, c.err);
    std::string out = r.alone.out;
    for (const auto& [line, value] : c.taken) out = with_value(out, line, value);
    EXPECT_EQ(r.with_files.out, out);
    // The printed answers give the files again, byte for byte.
    if (!c.taken.empty()) {
      EXPECT_EQ(e2e::run_vtcollect(r.with_files.out).files, r.original.files);
    }
  }
}

// Values that the files show are proven by a run of the answers that hold
// them: where a file differs elsewhere too (the ending ramp of nkcd.cmd
// edited), the step of 0.125 K that the points show is not taken, and the
// printed answers stay the record's, the files named where the record's
// step parts from them (the third point's ramp, line 18: two header
// records, then 8 records a point).
TEST(AnswersFrom, ValuesTheFilesShowAreNotTakenWhenAFileDiffersElsewhere) {
  const e2e::answer_set step_set = omega_x.with(q::t_final, "101").with(q::t_step, "0.125");
  const beside_check c = check_beside(step_set.text(), [](std::map<std::string, std::string>& f) {
    std::string& cmd = f.at("nkcd.cmd");
    cmd.replace(cmd.rfind("CRYO RAMP 293.00"), 16, "CRYO RAMP 295.00");
  });
  EXPECT_EQ(c.with_files.out, c.alone.out);
  EXPECT_TRUE(c.with_files.err.starts_with(
      said({"'TK_input': nothing proves the answers that wrote the files beside it: neither the "
            "printed answers nor the record's values given a third decimal give them again. The "
            "files were edited or come from another run, or an answer had more decimals; the "
            "printed answers are the record's.",
            differs("nkcd.cmd", "line 18 holds \"CRYO RAMP 100.25   60.00   WAIT\", they write "
                                "\"CRYO RAMP 100.26   60.00   WAIT\"")})))
      << c.with_files.err;
}

// Two values whose third decimals show only together, in the script's
// totals: the speed and the time per frame each move the control time. The
// values found give the files again byte for byte, whichever of the values
// rounded alike they are.
TEST(AnswersFrom, TwoValuesThatShowOnlyTogether) {
  const std::string answers = omega_x.with(q::t_initial, "267")
                                  .with(q::t_final, "338")
                                  .with(q::t_step, "10")
                                  .with(q::ramp_speed, "26.698")
                                  .with(q::distance, "29")
                                  .with(q::scan_width, "12")
                                  .with(q::time_per_frame, "83.725")
                                  .text();
  const beside_check c = check_beside(answers);
  EXPECT_EQ(e2e::run_vtcollect(c.with_files.out).files, c.original.files);
  for (const char* taken : {" as the ramp speed, which gives the files beside it again; record 5 "
                            "rounds it to 26.70.",
                            " as the time per frame, which gives the files beside it again; "
                            "record 10 rounds it to 83.72."}) {
    EXPECT_NE(c.with_files.err.find(taken), std::string::npos) << c.with_files.err;
  }
}

// The record edited after its run, or the files of another run beside it:
// the values that the files were written with, as the script's summary and
// the lists show them, give them again. The printed answers stay the
// record's.
TEST(AnswersFrom, ToldWhenTheRecordHoldsOtherAnswersThanTheFiles) {
  using files = std::map<std::string, std::string>;
  struct record_case {
    const char* what;
    std::function<void(std::string&)> edit;  // of TK_input
    std::string err;
  };
  // omega_x: 40 mm in record 7, 60 K/h in record 5, the label in record 1.
  const record_case cases[] = {
      {"the distance edited",
       [](std::string& r) { r.replace(r.find(" 40.00          !"), 6, " 45.00"); },
       "'TK_input': the files beside it were written with other answers than it holds: record "
       "7 holds 45 as the crystal-detector distance, the files 40.00. The record was changed "
       "after its run, or the files come from another run; the printed answers are the "
       "record's."},
      {"the label and the speed edited",
       [](std::string& r) {
         r.replace(0, 1, "y");
         r.replace(r.find(" 60.00          !"), 6, " 90.00");
       },
       "'TK_input': the files beside it were written with other answers than it holds: record "
       "1 holds 'y' as the experiment label, the files 'x' and record 5 holds 90 as the ramp "
       "speed, the files 60.00. The record was changed after its run, or the "
       "files come from another run; the printed answers are the record's."},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::run_result original = e2e::run_vtcollect(omega_x.text());
    ASSERT_EQ(original.exit_code, 0);
    files edited = original.files;
    c.edit(edited.at("TK_input"));
    const e2e::run_result alone = e2e::run_vtcollect("", answers_from({{"TK_input", edited.at("TK_input")}}));
    const e2e::run_result r = e2e::run_vtcollect("", answers_from(edited));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, alone.out);
    ASSERT_TRUE(r.err.starts_with(said({c.err}))) << r.err;
    EXPECT_NE(r.err.find(said({differs("manip.kccd", "")}).substr(0, 60)), std::string::npos);
  }
}

// A step lost in asterisks ends a plain run of the printed answers: the
// files are not compared, and that is said.
TEST(AnswersFrom, FilesBesideAnswersThatARunRefuses) {
  const beside_check c = check_beside(
      phichi_x.with(q::t_initial, "300")
          .with(q::t_final, "100")
          .with(q::t_step, "150")
          .with(q::ramp_speed, "60")
          .text());
  EXPECT_EQ(c.with_files.err,
            c.alone.err + said({"'TK_input': a plain run of the printed answers ends on an error, "
                                "so the files beside it were not compared."}));
}

// What lies beside the record is read only when it is a regular file of at
// most 32 MiB; anything else is named and left alone (a FIFO is never
// opened, which would wait for a writer).
TEST(AnswersFrom, FilesBesideThatAreNotCompared) {
  namespace fs = std::filesystem;
  const std::string quick = example("quick_check.answers");
  const beside_check directory = check_beside(
      quick, [](std::map<std::string, std::string>& f) { f.erase("manip.kccd"); },
      [](const fs::path& work) { fs::create_directory(work / "manip.kccd"); });
  EXPECT_EQ(directory.with_files.err,
            said({"'manip.kccd' is not compared: it is no regular file."}));

  const beside_check large = check_beside(
      quick, [](std::map<std::string, std::string>& f) { f.erase("nkcd.cmd"); },
      [](const fs::path& work) {
        std::ofstream(work / "nkcd.cmd", std::ios::binary).put('x');
        fs::resize_file(work / "nkcd.cmd", (std::uintmax_t{1} << 25) + 1);
      });
  EXPECT_EQ(large.with_files.err,
            said({"'nkcd.cmd' is not compared: it holds more than 33554432 bytes, more than a run "
                  "writes."}));

  if (e2e::has_launcher()) GTEST_SKIP() << "a FIFO is POSIX's";
  const beside_check fifo = check_beside(
      quick, [](std::map<std::string, std::string>& f) { f.erase("TK_HTML.buf"); },
      [](const fs::path& work) {
        ASSERT_EQ(::mkfifo((work / "TK_HTML.buf").c_str(), 0600), 0);
      });
  EXPECT_EQ(fifo.with_files.err, said({"'TK_HTML.buf' is not compared: it is no regular file."}));
}

// Memory that runs out during the check ends it, not the program: the
// answers are printed as without the files, the status is 0, and one line
// says that the files were not compared. The largest plan (2801 points of
// phi/chi scans, a 3 MB nkcd.cmd) cannot be checked in 2 MiB more than the
// program holds at its start: its files alone hold 3.5 MB.
TEST(AnswersFrom, MemoryThatRunsOutDuringTheCheck) {
  if (const std::string why = e2e::memory_limit_untestable(); !why.empty()) GTEST_SKIP() << why;
  const std::uintmax_t base = e2e::peak_at_first_question_kib();
  if (base == 0) GTEST_SKIP() << "/proc tells no peak";
  const e2e::run_result original = e2e::run_vtcollect(
      e2e::largest_plan);
  ASSERT_EQ(original.exit_code, 0);
  const e2e::run_result alone =
      e2e::run_vtcollect("", answers_from({{"TK_input", original.files.at("TK_input")}}));
  e2e::run_options o = answers_from(original.files);
  o.memory_limit_kib = base + 2 * 1024;
  const e2e::run_result r = e2e::run_vtcollect("", o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, alone.out);
  EXPECT_EQ(r.err, alone.err + said({"'TK_input': out of memory, so the files beside it were not "
                                     "compared."}));
  EXPECT_EQ(r.files, original.files);
}

// The files are looked for beside the record, wherever it is, and named by
// the path given.
TEST(AnswersFrom, FilesBesideARecordInAnotherDirectory) {
  namespace fs = std::filesystem;
  e2e::run_result original = e2e::run_vtcollect(example("phichi_falling.answers"));
  ASSERT_EQ(original.exit_code, 0);
  e2e::run_options o = answers_from({}, {"--answers-from", "old/TK_input"});
  o.prepare = [&original](const fs::path& work) {
    fs::create_directory(work / "old");
    for (const auto& [name, bytes] : original.files) {
      std::ofstream(work / "old" / name, std::ios::binary) << bytes;
    }
    fs::create_directory(work / "old" / "TK_denzo_x.buf");
  };
  const e2e::run_result r = e2e::run_vtcollect("", o);
  EXPECT_EQ(r.exit_code, 0);
  // The label in full, from the lists there; a directory named as a list
  // there, named by its path.
  EXPECT_EQ(r.err,
            said({"'old/TK_denzo_x.buf' is not compared: it is no regular file.",
                  "'old/TK_input': line 1 gives the label as the files beside it hold it, all 24 "
                  "characters of \"PhiChi falling 300-100 K\"; record 1 keeps its first 16."}));
  EXPECT_TRUE(r.out.starts_with("'PhiChi falling 300-100 K' ! experiment label\r\n")) << r.out;
}

// Refused: nothing on standard output, one line on standard error naming
// the record at fault, status 2; the directory as it was.
TEST(AnswersFrom, RefusesAFileThatIsNoAnswerRecord) {
  const std::string record = e2e::run_vtcollect(example("quick_check.answers")).files["TK_input"];
  struct refusal {
    const char* what;
    std::string bytes;
    std::string diagnostic;
  };
  std::string bad_step = record;
  bad_step.replace(bad_step.find("  1.00          ! temperature step"), 6, "  1,00");
  const refusal cases[] = {
      // Its comments are not where an answer record has them.
      {"an answer file", example("quick_check.answers"),
       "record 1 is \"RT-check  ! experiment label\", not a value in columns 1 to 16 followed "
       "by \"! experiment label\""},
      {"a comma in a number", bad_step,
       "record 4 (the temperature step): \"  1,00\" is not a number with two decimals in columns "
       "1 to 6"},
      {"one record too many", record + "\r\n",
       "record 17 follows the 16 records of an answer record"},
      {"the first record alone", record.substr(0, record.find("\r\n") + 2),
       "record 2 is missing: the file ends after record 1, and an answer record has 16"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string> before = {{"TK_input", c.bytes}};
    const e2e::run_result r = e2e::run_vtcollect("", answers_from(before));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vtcollect: --answers-from: 'TK_input' is not an answer record as a run "
                     "writes it: " + c.diagnostic + ". Nothing was printed.\r\n");
    EXPECT_EQ(r.files, before);
  }
}

TEST(AnswersFrom, AFileThatCannotBeReadIsStatusOne) {
  const e2e::run_result missing =
      e2e::run_vtcollect("", answers_from({}, {"--answers-from", "nothing"}));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "vtcollect: --answers-from: cannot read 'nothing': No such file or directory\r\n");
  if (e2e::has_launcher()) GTEST_SKIP() << "the reason for a directory is the system's own";
  e2e::run_options directory = answers_from({}, {"--answers-from=."});
  const e2e::run_result r = e2e::run_vtcollect("", directory);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vtcollect: --answers-from: cannot read '.': Is a directory\r\n");
}

// The answers are all the output there is: when they cannot be written the
// run must not end as a success.
TEST(AnswersFrom, OutputThatCannotBeWrittenIsAnError) {
  const std::string record = e2e::run_vtcollect(example("quick_check.answers")).files["TK_input"];
  e2e::run_options o = answers_from({{"TK_input", record}});
  o.stdout_to = "/dev/full";
  const e2e::run_result r = e2e::run_vtcollect("", o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vtcollect: --answers-from: write error\r\n");
}

TEST(AnswersFrom, HelpTellsOfIt) {
  e2e::run_options o;
  o.arguments = {"--help"};
  const std::string help = e2e::run_vtcollect("", o).out;
  for (const char* fact : {"  or:  vtcollect --answers-from TK_input\n",
                           "\n  --answers-from FILE\n",
                           "  vtcollect --answers-from TK_input > answers\n",
                           "(or: a file given to --answers-from that is no answer record)",
                           "  The files of that run found beside FILE are checked against\n"}) {
    EXPECT_NE(help.find(fact), std::string::npos) << "missing: " << fact;
  }
}

TEST(AnswersFrom, CommandLine) {
  const std::string record = e2e::run_vtcollect(example("quick_check.answers")).files["TK_input"];
  const std::map<std::string, std::string> before = {{"TK_input", record}};
  const e2e::run_result joined =
      e2e::run_vtcollect("", answers_from(before, {"--answers-from=TK_input"}));
  EXPECT_EQ(joined.exit_code, 0);
  EXPECT_EQ(joined.out, e2e::run_vtcollect("", answers_from(before)).out);

  struct usage_case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  const usage_case cases[] = {
      {{"--answers-from"}, "vtcollect: option '--answers-from' requires an argument"},
      {{"--answers-from", "TK_input", "--answers-from=TK_input"},
       "vtcollect: option '--answers-from' given twice"},
      {{"--batch", "--answers-from", "TK_input"},
       "vtcollect: option '--answers-from' runs no dialogue: it takes no '--batch'"},
      {{"--answers-from", "TK_input", "--dry-run"},
       "vtcollect: option '--answers-from' runs no dialogue: it takes no '--dry-run'"},
      {{"--plain", "--answers-from", "TK_input"},
       "vtcollect: option '--answers-from' runs no dialogue: it takes no '--plain'"},
      {{"--answers-from", "TK_input", "--start-temperature", "100"},
       "vtcollect: option '--answers-from' runs no dialogue: it takes no '--start-temperature'"},
      {{"--answers-from", "TK_input", "--start-temperature"},
       "vtcollect: option '--start-temperature' requires an argument"},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const e2e::run_result r = e2e::run_vtcollect("", answers_from(before, c.arguments));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              std::string(c.first_line) + "\r\nTry 'vtcollect --help' for more information.\r\n");
    EXPECT_EQ(r.files, before);
  }
}

// At a terminal each line fits 79 columns: a longer message goes on in
// lines two columns in.
TEST(AnswersFrom, AtATerminalEveryLineFits) {
  if (e2e::has_launcher()) GTEST_SKIP() << "a pseudo-terminal does not reach a launched program";
  const e2e::answer_set step_set = omega_x.with(q::t_final, "101").with(q::t_step, "0.125");
  const e2e::run_result original = e2e::run_vtcollect(step_set.text());
  ASSERT_EQ(original.exit_code, 0);
  e2e::scratch_directory dir;
  for (const auto& [name, bytes] : original.files) {
    std::ofstream(dir.work() / name, std::ios::binary) << bytes;
  }
  const e2e::terminal_ending t = e2e::run_at_terminal(dir.work(), {"--answers-from", "TK_input"}, "");
  EXPECT_EQ(t.exit_code, 0) << t.screen;
  EXPECT_NE(t.screen.find(
                "vtcollect: --answers-from: 'TK_input': line 4 gives 0.125 as the temperature\r\n"
                "  step, which gives the files beside it again; record 4 rounds it to 0.13.\r\n"),
            std::string::npos)
      << t.screen;
}

}  // namespace
}  // namespace answers_from_test
