// --answers-from: the answers recorded in a TK_input, printed again, give
// the files of the run that wrote it; a file that is no answer record is
// refused with the record at fault, and nothing is printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../expected_files.h"
#include "../support.h"
#include "harness.h"

namespace {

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
      e2e::answers({"'PhiChi falling'", "300", "100", "50", "60", "2", "50", "30", "300", "n", "y",
                    "1"}),
      example("quick_check.answers"),     // one point, no processing
      e2e::answers({"'Bob''s crystal'", "100", "150", "2.5", "7.5", "1", "25.25", "0.7", "89.9",
                    "7.25", "90", "n", "n", "2", "y", " P 21 21 21"}),
      e2e::answers({"'  two  blanks'", "370", "90", "-70", "360", "1", "165", "2", "5", "120",
                    "370", "y", "n", "0", "n"}),
      e2e::answers({"x", "150", "150", "10", "1", "2", "40", "1", "90", "y", "n", "0"}),
      e2e::answers({"'Sixteen chars ok'", "100", "120", "20", "60", "2", "40", "20", "293", "n",
                    "y", "2"}),
      e2e::answers({"slips", "100", "140", "20", "60", "1", "40", "1", "30", "20", "293", "Yes",
                    "' y'", "3", "Y", "P-1"}),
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
  const round_trip wide =
      repeat(e2e::answers({"x", "150", "100", "150", "60", "2", "40", "20", "293", "n", "n", "0"}));
  EXPECT_EQ(wide.printed.err,
            "vtcollect: --answers-from: 'TK_input': record 4 shows the temperature step as "
            "******; any step that wide gives the one point at the initial temperature, as -100 "
            "on line 4 does.\r\n");
  EXPECT_EQ(wide.repeated.files, wide.original.files);

  // From 300 down to 100 K it would not: -150 gives two points, -100 three.
  const round_trip lost =
      repeat(e2e::answers({"x", "300", "100", "150", "60", "2", "40", "20", "293", "n", "n", "0"}));
  EXPECT_EQ(test_support::record_at(lost.printed.out, 3),
            "******            ! temperature step (K)");
  EXPECT_EQ(lost.printed.err,
            "vtcollect: --answers-from: 'TK_input': record 4 shows the temperature step as "
            "******: its value is lost (-100 K or below); write it on line 4 instead of the "
            "asterisks.\r\n");
  // Until it is written there, a run refuses the asterisks.
  EXPECT_EQ(lost.repeated.exit_code, 8);
  EXPECT_TRUE(lost.repeated.files.empty());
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
                           "(or: a file given to --answers-from that is no answer record)"}) {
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
              std::string(c.first_line) + "\nTry 'vtcollect --help' for more information.\n");
    EXPECT_EQ(r.files, before);
  }
}

}  // namespace
