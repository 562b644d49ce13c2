// manip.kccd as the driver PC runs it: the script of a real run, carried over
// in ASCII mode (CR LF becomes LF), run by dash and by bash with stand-ins
// for the instrument and crystallography programs that log every call. The
// operator's label and space group reach the shell as literal text only.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../support.h"
#include "../temporary_directory.h"
#include "harness.h"

namespace script_runs_test {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// What a text-mode transfer to the driver PC does to the records.
std::string crlf_to_lf(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

using test_support::read_file;
using test_support::split_lines;

// Every program the script may call. Each stand-in logs its name and its
// arguments, each in brackets, on one line; it then leaves the files that the
// script's mv, cp and rm expect and writes a line on standard output (which
// the script redirects into its output files and shows with cat).
const char* const stubbed_programs[] = {"nkcd",     "tk_off",      "denzoindex", "rotindex",
                                        "nprocess", "phichi",      "makescalein", "cifin",
                                        "nreport",  "clear"};

const char* const stub_script = R"(#!/bin/sh
name=${0##*/}
{
  printf '%s' "$name"
  for arg in "$@"; do printf ' [%s]' "$arg"; done
  printf '\n'
} >> "$CALL_LOG"
case $name in
  nkcd) cat > nkcd.stdin ;;
  rotindex) : > rotindex.rmat ;;
  phichi) : > phichi.rmat ;;
  makescalein) : > scale_all.sca; : > scale_all.out ;;
esac
echo "output of $name"
)";

struct script_run {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<std::string> calls;  // the stand-ins' log, one call a line
  std::set<std::string> files;     // what the working directory holds after
  std::string nkcd_stdin;          // what nkcd read on standard input
  std::vector<std::string> pwned;  // any file named *pwned* anywhere in the run
};

// Runs `script` (LF records) with `shell` in a fresh directory beside the
// stand-ins, with nkcd.cmd and, as a previous run would have left it,
// scale_all.sca (the first point's chain removes it).
script_run run_script(const std::string& shell, const std::string& script,
                      const std::string& nkcd_cmd) {
  const test_support::temporary_directory run_directory("script_runs_test");
  const fs::path& root = run_directory.path();
  const fs::path bin = root / "bin";
  const fs::path work = root / "work";
  fs::create_directories(bin);
  fs::create_directories(work);
  for (const char* name : stubbed_programs) {
    write_file(bin / name, stub_script);
    fs::permissions(bin / name, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  }
  write_file(work / "manip.kccd", script);
  write_file(work / "nkcd.cmd", nkcd_cmd);
  write_file(work / "scale_all.sca", "");

  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  const std::string command = "cd " + quoted(work.string()) + " && env PATH=" +
                              quoted(bin.string() + ":" + path) +
                              " CALL_LOG=" + quoted((root / "calls.log").string()) + " " + shell +
                              " manip.kccd < /dev/null > " + quoted((root / "stdout").string()) +
                              " 2> " + quoted((root / "stderr").string());
  const int raw = std::system(command.c_str());

  script_run r;
  r.exit_code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(root / "stdout");
  r.err = read_file(root / "stderr");
  r.calls = split_lines(read_file(root / "calls.log"));
  r.nkcd_stdin = read_file(work / "nkcd.stdin");
  for (const auto& e : fs::directory_iterator(work)) r.files.insert(e.path().filename().string());
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename().string().find("pwned") != std::string::npos) {
      r.pwned.push_back(e.path().string());
    }
  }
  return r;
}

bool shell_available(const std::string& shell) {
  return std::system(("command -v " + shell + " > /dev/null 2>&1").c_str()) == 0;
}

// ---------------------------------------------------------------------------
// The runs: three series, each with hostile operator text.

enum class series {
  omega_denzoindex,  // 100 and 120 K, shutdown, denzoindex, processing
  omega_rotindex,    // 95 and 100 K, no shutdown, rotindex, processing
  phichi,            // 100 and 95 K, shutdown, phichi per point
};

// The answers of each series, but its label and space group.
const e2e::answer_set denzoindex_answers = {
    .t_initial = "100",
    .t_final = "120",
    .t_step = "20",
    .ramp_speed = "120",
    .scan_type = "1",
    .distance = "40",
    .frame_width = "1",
    .scan_width = "10",
    .time_per_frame = "1",
    .t_ending = "300",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
    .continue_process = "y",
};
const e2e::answer_set rotindex_answers = denzoindex_answers.with(e2e::q::t_initial, "95")
                                                           .with(e2e::q::t_final, "100")
                                                           .with(e2e::q::t_step, "5")
                                                           .with(e2e::q::ramp_speed, "60")
                                                           .with(e2e::q::shutdown, "n")
                                                           .with(e2e::q::cell_method, "2");
const e2e::answer_set phichi_answers = {
    .t_initial = "100",
    .t_final = "95",
    .t_step = "5",
    .ramp_speed = "60",
    .scan_type = "2",
    .distance = "40",
    .time_per_frame = "1",
    .t_ending = "300",
    .shutdown = "y",
    .execute = "y",
    .cell_method = "1",
};

// The dialogue answers of a run of the given series; a phi/chi run asks no
// space group.
std::string dialogue(series s, const std::string& label, const std::string& space_group) {
  const e2e::answer_set& answers = s == series::omega_denzoindex ? denzoindex_answers
                                   : s == series::omega_rotindex ? rotindex_answers
                                                                 : phichi_answers;
  e2e::answer_set typed = answers.with(e2e::q::label, label);
  if (s != series::phichi) typed.space_group = space_group;
  return typed.text();
}

// The calls the script makes, in order; `sg` is the spacegroup= argument.
std::vector<std::string> expected_calls(series s, const std::string& sg) {
  switch (s) {
    case series::omega_denzoindex:
      return {
          "clear",
          "nkcd",
          "tk_off",
          "denzoindex [100K_*.kcd]",
          "nprocess [100K_*.kcd] [100K_0001.x] [nogui] [noxdisp]",
          "denzoindex [120K_*.kcd]",
          "nprocess [120K_*.kcd] [120K_0001.x] [nogui] [noxdisp]",
          "makescalein [nogui] [100K_*.x] [" + sg + "] [merge] [scalerestrain=0.001]",
          "cifin [nogui] [scale_all.sca] [import_100K.cif]",
          "nreport [nreport_100K.html]",
          "makescalein [nogui] [120K_*.x] [" + sg + "] [merge] [scalerestrain=0.001]",
          "cifin [nogui] [scale_all.sca] [import_120K.cif]",
          "nreport [nreport_120K.html]",
      };
    case series::omega_rotindex:
      return {
          "clear",
          "nkcd",
          "rotindex [95K_*.kcd]",
          "nprocess [95K_*.kcd] [95K_rotindex.rmat] [nogui] [noxdisp]",
          "rotindex [100K_*.kcd]",
          "nprocess [100K_*.kcd] [100K_rotindex.rmat] [nogui] [noxdisp]",
          "makescalein [nogui] [95K_*.x] [" + sg + "] [merge] [scalerestrain=0.001]",
          "cifin [nogui] [scale_all.sca] [import_95K.cif]",
          "nreport [nreport_95K.html]",
          "makescalein [nogui] [100K_*.x] [" + sg + "] [merge] [scalerestrain=0.001]",
          "cifin [nogui] [scale_all.sca] [import_100K.cif]",
          "nreport [nreport_100K.html]",
      };
    case series::phichi:
      return {
          "clear",
          "nkcd",
          "tk_off",
          "phichi [100K_*.kcd]",
          "phichi [95K_*.kcd]",
      };
  }
  return {};
}

// The working directory afterwards: the outputs kept under each point's name.
std::set<std::string> expected_files(series s) {
  switch (s) {
    case series::omega_denzoindex:
      return {"manip.kccd",          "nkcd.cmd",          "nkcd.stdin",
              "scale_all.sca",       "100K_denzo_cell.out", "nprocess_100K.out",
              "120K_denzo_cell.out", "nprocess_120K.out", "scale_out_100K.out",
              "scale_out_120K.out"};
    case series::omega_rotindex:
      return {"manip.kccd",        "nkcd.cmd",           "nkcd.stdin",
              "scale_all.sca",     "95K_rot_cell.out",   "95K_rotindex.rmat",
              "nprocess_95K.out",  "100K_rot_cell.out",  "100K_rotindex.rmat",
              "nprocess_100K.out", "scale_out_95K.out",  "scale_out_100K.out"};
    case series::phichi:
      return {"manip.kccd",          "nkcd.cmd",   "nkcd.stdin",      "scale_all.sca",
              "100K_dirax_cell.out", "95K_dirax_cell.out", "phichi.rmat",
              "phichi_100.rmat",     "phichi_95.rmat"};
  }
  return {};
}

struct operator_text {
  const char* name;
  series kind;
  const char* label_typed;   // the answer line at the label question
  const char* label_shown;   // what the script must echo
  const char* space_group;   // the answer line at the space-group question
  const char* sg_argument;   // the argument makescalein must receive
};

const operator_text cases[] = {
    {"quote substitution backquotes double quotes", series::omega_denzoindex,
     "'it''s $(touch pwned) `touch pwned2` \"dq\"'", "it's $(touch pwned) `touch pwned2` \"dq\"",
     "P 21 21 21   ", "spacegroup=P 21 21 21"},
    {"double-quoted label, quote in the space group", series::omega_rotindex,
     "\"say \"\"hi\"\", it's `touch pwned2`\"", "say \"hi\", it's `touch pwned2`",
     "x'; touch pwned3", "spacegroup=x'; touch pwned3"},
    {"substitution as the space group", series::omega_denzoindex, "Plain-label", "Plain-label",
     "$(touch pwned4)", "spacegroup=$(touch pwned4)"},
    {"plain space group", series::omega_rotindex, "'$(touch pwned)'", "$(touch pwned)", "P21/c",
     "spacegroup=P21/c"},
    {"quotes that try to close the echo, a long space group", series::omega_denzoindex,
     "'''; touch pwned; echo '''", "'; touch pwned; echo '", "P 1 $(touch pwned5)",
     "spacegroup=P 1 $(touch pwne"},
    {"phi/chi", series::phichi, "'O''Brien \"phi\" $(touch pwned) ;'",
     "O'Brien \"phi\" $(touch pwned) ;", "", ""},
};

class script_runs_test : public ::testing::TestWithParam<const char*> {};

TEST_P(script_runs_test, CallsExactlyWhatTheOperatorAskedFor) {
  const std::string shell = GetParam();
  ASSERT_TRUE(shell_available(shell)) << shell << " is needed (apt-get install " << shell << ")";
  for (const operator_text& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::run_result run = e2e::run_vtcollect(dialogue(c.kind, c.label_typed, c.space_group));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run.files.count("manip.kccd"), 1u);
    ASSERT_EQ(run.files.count("nkcd.cmd"), 1u);

    const std::string nkcd_cmd = crlf_to_lf(run.files.at("nkcd.cmd"));
    const script_run r = run_script(shell, crlf_to_lf(run.files.at("manip.kccd")), nkcd_cmd);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.pwned.empty()) << r.pwned.front();
    EXPECT_EQ(r.calls, expected_calls(c.kind, c.sg_argument));
    EXPECT_EQ(r.files, expected_files(c.kind));
    EXPECT_EQ(r.nkcd_stdin, nkcd_cmd);

    const std::vector<std::string> shown = split_lines(r.out);
    const std::string label_line = std::string(" >>>>> EXPERIMENT LABEL:    ") + c.label_shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), label_line), 1) << r.out;
    // The rest of the script is unaffected: the summary follows the label.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), " >>>>> TEMPERATURE PARAMETERS "), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), " >>>>> End of automatic indexation "), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, script_runs_test, ::testing::Values("dash", "bash"));

// The checks above would see an injection: an unquoted substitution in a
// script run the same way leaves its file behind and calls a stand-in.
TEST(script_runs_control, AnInjectionIsSeen) {
  const script_run r =
      run_script("sh", "echo $(touch pwned)\nmakescalein spacegroup=P 1 21 1\n", "");
  EXPECT_EQ(r.pwned.size(), 1u);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"makescalein [spacegroup=P] [1] [21] [1]"}));
}

}  // namespace
}  // namespace script_runs_test
