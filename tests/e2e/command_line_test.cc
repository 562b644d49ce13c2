// The command line: --help and --version answer at once; any other argument
// stops the program before it asks or writes anything.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "reference_runs.h"

namespace command_line_test {
namespace {

// Answers of a complete run (the README's example, labelled "label", without
// the processing): a program that ignored its arguments and ran the dialogue
// would leave files behind.
const e2e::answer_set complete_answers = e2e::omega_example.with(e2e::q::label, "label")
                                             .with(e2e::q::continue_process, "n");
const std::string complete_run = complete_answers.text();

// What --version prints: the name and version alone on the first line, then
// the copyright of LICENSE, the licence and the absence of warranty; each
// line ended by LF, as in the help.
const std::string version_output =
    "vtcollect 1.0.0\n"
    "Copyright (C) 2026 The vtcollect developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

e2e::run_options with_arguments(std::vector<std::string> arguments) {
  e2e::run_options o;
  o.arguments = std::move(arguments);
  return o;
}

TEST(CommandLine, HelpTellsWhatTheProgramDoesAndEnds) {
  const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments({"--help"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(r.out.rfind("Usage: vtcollect [--help | --version]\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "help lines end with LF alone";
  for (const char* fact : {
           "KappaCCD", "asks its questions on the console", "current directory",
           "nkcd.cmd", "manip.kccd", "TK_HTML.buf", "TK_nprocess_out.buf", "TK_denzo_x.buf",
           "TK_denzo_out.buf", "TK_dirax_out.buf", "TK_input", "  vtcollect < answers\n",
           "  -h, --help ", "  --version ",
           "\nExit status:\n", "\n  0   normal end\n",
           "\n  1   an output file could not be created or written\n",
           "\n  2   an unknown command-line argument\n", "\n  3   --batch: ",
           "\n  4   an answer holds a character not allowed in a number, or a quoted\n"
           "      text where a number is read\n",
           "\n  5   the files are in place, but the directory could not be flushed:\n",
           "\n  6   at a terminal, the operator left at the review (nothing written)\n",
           "\n  8   ", "  --dry-run ", "  --batch ", "\n  --          end of the options",
           "  vtcollect --batch --dry-run < answers ", "  --plain ", "\nSlips: at a terminal",
           "\n  12  the console input ended while an answer was awaited\n"}) {
    EXPECT_NE(r.out.find(fact), std::string::npos) << "missing: " << fact;
  }
}

TEST(CommandLine, VersionNamesTheProgramThenItsTerms) {
  const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments({"--version"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, version_output);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files.empty());
}

// The copyright that --version prints is the one LICENSE states.
TEST(CommandLine, VersionStatesTheCopyrightOfTheLicence) {
  const std::filesystem::path licence = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "LICENSE";
  std::ifstream in(licence);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) found = found || line == "Copyright (c) 2026 The vtcollect developers";
  EXPECT_TRUE(found) << licence << " states another copyright than --version";
  EXPECT_NE(e2e::run_vtcollect("", with_arguments({"--version"})).out.find(
                "\nCopyright (C) 2026 The vtcollect developers\n"),
            std::string::npos);
}

// The manual page is written by hand; its header names the same version.
TEST(CommandLine, ManualPageNamesTheVersion) {
  const std::filesystem::path page = std::filesystem::path(VTCOLLECT_SOURCE_DIR) / "doc" / "vtcollect.1";
  std::ifstream in(page);
  std::string header;
  ASSERT_TRUE(std::getline(in, header)) << page;
  const std::string output = e2e::run_vtcollect("", with_arguments({"--version"})).out;
  const std::string version = output.substr(0, output.find('\n'));  // the first line
  EXPECT_EQ(header, ".TH VTCOLLECT 1 \"\" \"" + version + "\" \"User Commands\"");
}

TEST(CommandLine, FirstOptionDecides) {
  EXPECT_EQ(e2e::run_vtcollect("", with_arguments({"--version", "--help"})).out, version_output);
  EXPECT_EQ(e2e::run_vtcollect("", with_arguments({"--help", "--version"})).out.rfind("Usage:", 0),
            0u);
}

// The help, the version or a dry run's report is the whole output: when it
// cannot be written the run must not end as a success, and says why.
TEST(CommandLine, OutputThatCannotBeWrittenIsAnError) {
  const std::string full = std::strerror(ENOSPC);
  struct output_case {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  };
  const output_case cases[] = {
      {{"--help"}, "", "vtcollect: write error: " + full + "\r\n"},
      {{"--version"}, "", "vtcollect: write error: " + full + "\r\n"},
      {{"--dry-run"}, e2e::omega_answers,
       "vtcollect: write error: " + full + "\r\n" + e2e::no_file_was_changed},
      {{"--batch", "--dry-run"}, e2e::omega_answers,
       "vtcollect: write error: " + full + "\r\n" + e2e::no_file_was_changed},
  };
  for (const output_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    e2e::run_options options = with_arguments(c.arguments);
    options.stdout_to = "/dev/full";
    const e2e::run_result r = e2e::run_vtcollect(c.input, options);
    EXPECT_EQ(r.exit_code, 1);
    // The system's text is the C runtime's under a launcher.
    if (e2e::has_launcher()) {
      EXPECT_TRUE(r.err.starts_with("vtcollect: write error")) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(CommandLine, AnyOtherArgumentIsAUsageError) {
  struct usage_case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  const usage_case cases[] = {
      {{"--frobnicate"}, "vtcollect: unrecognized option '--frobnicate'"},
      {{"-x"}, "vtcollect: unrecognized option '-x'"},
      {{"--help=full"}, "vtcollect: unrecognized option '--help=full'"},
      {{"x"}, "vtcollect: extra operand 'x'"},
      {{"-"}, "vtcollect: extra operand '-'"},
      {{""}, "vtcollect: extra operand ''"},
      // Checked before any option is acted on.
      {{"--help", "answers.txt"}, "vtcollect: extra operand 'answers.txt'"},
      {{"--version", "--verbose"}, "vtcollect: unrecognized option '--verbose'"},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments(c.arguments));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string(c.first_line) + "\r\nTry 'vtcollect --help' for more information.\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(CommandLine, ShortHIsHelp) {
  const e2e::run_result help = e2e::run_vtcollect(complete_run, with_arguments({"--help"}));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, {"-h", "--version"}, {"--dry-run", "-h"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments(arguments));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, help.out);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.files.empty());
  }
  // After "--" it is an operand like any other word.
  EXPECT_EQ(e2e::first_line(e2e::run_vtcollect("", with_arguments({"--", "-h"})).err),
            "vtcollect: extra operand '-h'");
}

// A word one or two slips away from one option, and nearer to it than to any
// other, gets a hint between the two usual lines; the status and the
// untouched directory stay those of any usage error. Every line ends with
// CR LF, as every diagnostic does.
TEST(CommandLine, ANearMissNamesTheOptionMeant) {
  struct {
    std::vector<std::string> arguments;
    const char* first_line;
    const char* hint;  // nullptr: no hint
  } const cases[] = {
      {{"--dryrun"}, "unrecognized option '--dryrun'", "--dry-run"},
      {{"--dry_run"}, "unrecognized option '--dry_run'", "--dry-run"},
      {{"-dry-run"}, "unrecognized option '-dry-run'", "--dry-run"},
      {{"--DRY-RUN"}, "unrecognized option '--DRY-RUN'", "--dry-run"},
      {{"--hlep"}, "unrecognized option '--hlep'", "--help"},
      {{"--bach"}, "unrecognized option '--bach'", "--batch"},
      {{"--plan"}, "unrecognized option '--plan'", "--plain"},
      {{"--versoin"}, "unrecognized option '--versoin'", "--version"},
      {{"--answer-from=TK_input"}, "unrecognized option '--answer-from=TK_input'",
       "--answers-from"},
      {{"--start-temprature", "100"}, "unrecognized option '--start-temprature'",
       "--start-temperature"},
      {{"--start_temperature=100"}, "unrecognized option '--start_temperature=100'",
       "--start-temperature"},
      {{"dry-run"}, "extra operand 'dry-run'", "--dry-run"},
      {{"--batch", "--dryrun"}, "unrecognized option '--dryrun'", "--dry-run"},
      // Every option of the table, the one read by its value too.
      {{"--resume-a=3"}, "unrecognized option '--resume-a=3'", "--resume-at"},
      {{"--reusme-at", "172K"}, "unrecognized option '--reusme-at'", "--resume-at"},
      // Far from every option, spelt as one, or after "--": no hint.
      {{"--verbose"}, "unrecognized option '--verbose'", nullptr},
      {{"--frobnicate"}, "unrecognized option '--frobnicate'", nullptr},
      {{"--help=full"}, "unrecognized option '--help=full'", nullptr},
      {{"--", "--dryrun"}, "extra operand '--dryrun'", nullptr},
      {{"-x"}, "unrecognized option '-x'", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments(c.arguments));
    EXPECT_EQ(r.exit_code, 2);
    const std::string hint =
        c.hint == nullptr ? "" : std::string("vtcollect: did you mean ") + c.hint + "?\r\n";
    EXPECT_EQ(r.err, std::string("vtcollect: ") + c.first_line + "\r\n" + hint +
                         "Try 'vtcollect --help' for more information.\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(CommandLine, UsageErrorLeavesExistingFilesAlone) {
  e2e::run_options options = with_arguments({"y"});
  options.files_before["nkcd.cmd"] = "earlier\r\n";
  const e2e::run_result r = e2e::run_vtcollect(complete_run, options);
  EXPECT_EQ(r.exit_code, 2);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files.at("nkcd.cmd"), "earlier\r\n");
}

// "--" ends the options; the program still takes no operand after it.
TEST(CommandLine, DoubleHyphenEndsTheOptions) {
  const e2e::run_result plain = e2e::run_vtcollect(complete_run);
  const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments({"--"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.files, plain.files);

  struct {
    std::vector<std::string> arguments;
    const char* first_line;
  } const cases[] = {
      {{"--", "--help"}, "vtcollect: extra operand '--help'"},
      {{"--dry-run", "--", "-x"}, "vtcollect: extra operand '-x'"},
      {{"--", "--"}, "vtcollect: extra operand '--'"},
      {{"--help", "--", "x"}, "vtcollect: extra operand 'x'"},  // checked before --help acts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const e2e::run_result u = e2e::run_vtcollect(complete_run, with_arguments(c.arguments));
    EXPECT_EQ(u.exit_code, 2);
    EXPECT_EQ(u.err, std::string(c.first_line) + "\r\nTry 'vtcollect --help' for more information.\r\n");
    EXPECT_EQ(u.out, "");
    EXPECT_TRUE(u.files.empty());
  }
}

// An argument shown in a message can neither steer the terminal nor fill it.
TEST(CommandLine, ArgumentsAreShownEscapedAndCut) {
  struct {
    std::string argument;
    std::string shown;
  } const cases[] = {
      {"--\x1b[31mred", "unrecognized option '--\\x1b[31mred'"},
      {"tab\there", "extra operand 'tab\\x09here'"},
      {"--" + std::string(100, 'v'), "unrecognized option '--" + std::string(62, 'v') + "...'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments({c.argument}));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(e2e::first_line(r.err), "vtcollect: " + c.shown);
  }
}

// Options may come in any order, and again.
TEST(CommandLine, OptionsInAnyOrder) {
  const e2e::run_result first = e2e::run_vtcollect(complete_run, with_arguments({"--batch", "--dry-run"}));
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.out.find("--- PLAN (dry run: no file was written) ---"), std::string::npos);
  EXPECT_NE(first.out.find(": 100\r\n"), std::string::npos) << "answers are shown";
  EXPECT_TRUE(first.files.empty());
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"--dry-run", "--batch"}, {"--batch", "--dry-run", "--batch", "--"}}) {
    const e2e::run_result r = e2e::run_vtcollect(complete_run, with_arguments(order));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, first.out);
    EXPECT_TRUE(r.files.empty());
  }
  // The first of --help and --version decides, whatever comes before.
  EXPECT_EQ(e2e::run_vtcollect("", with_arguments({"--dry-run", "--version", "--help"})).out,
            version_output);
}

}  // namespace
}  // namespace command_line_test
