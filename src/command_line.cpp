#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "experiment/acquisition_plan.h"
#include "files/commit_record.h"
#include "questions/questions.h"
#include "answers/answers_from.h"
#include "resume/resume.h"
#include "run/run_sequence.h"
#include "console/console.h"
#include "platform/terminal.h"
#include "status/exit_status.h"
#include "status/status.h"
#include "text/shown_text.h"

#ifndef VTCOLLECT_VERSION
#error "VTCOLLECT_VERSION is set by the build from the project version"
#endif
#ifndef VTCOLLECT_COPYRIGHT
#error "VTCOLLECT_COPYRIGHT is set by the build from the copyright line of LICENSE"
#endif

namespace vtcollect {
namespace {

// Every option with its lines in --help, in the order --help lists them.
// In a usage, "%points%" stands for the plan's limit of points.
constexpr option_usage option_table[] = {
    {"--dry-run", "", "",
     "ask and show everything as a run does, but create, replace or\n"
     "remove no file; end with a report of the plan: every temperature\n"
     "point with the clock times of its scans, the estimates with the\n"
     "ramps to the first point and to the ending temperature, the\n"
     "options chosen, warnings, and the files that would be written or\n"
     "would stay as they are"},
    {"--batch", "", "",
     "answers from a file or a pipe, all or nothing: the whole input\n"
     "(1 MiB at most) is checked before any file is written, and each\n"
     "answer is shown after its question. Refused, with status 3 and\n"
     "one line for each slip of the file naming its input line: an\n"
     "answer the dialogue would ask again (out of range, a step that\n"
     "gives no point or more than %points%, or points that share their\n"
     "frame names), a text its field would cut (a label over 64\n"
     "characters, a space group over 16) or a blank label, a blank\n"
     "line, a lone comma or slash, more than one value on a line (2,5\n"
     "for 2.5; 300 K; two words unquoted), a yes/no answer other than\n"
     "y, Y, n or N, a menu choice other than 0, 1 or 2, an answer that\n"
     "is not a number where one is read, the input ending before the\n"
     "last question, and any line after it.\n"
     "Taken: a comma or a slash after the answer, a comment. A UTF-8\n"
     "mark at the start is skipped; UTF-16 text and a terminal are\n"
     "refused at once"},
    {"--plain", "", "",
     "at a terminal too, the dialogue as from a pipe: slips are taken,\n"
     "then named on standard error, and there is no review"},
    {"--start-temperature", "", "K",
     "the crystal's temperature when the experiment starts, 1 to\n"
     "1000 K (room temperature if not given): where the\n"
     "first ramp starts on the clock of the terminal's end line and\n"
     "of --dry-run's report"},
    {"--resume-at", "", "K",
     "resume the experiment of the current folder at point K (its\n"
     "number, or its whole temperature: 172K): nkcd.cmd becomes its\n"
     "own records from point K on; manip.kccd, the lists and\n"
     "TK_input stay as they are. TK_input gives the label and the\n"
     "clock; a file that differs from its answers is named; the\n"
     "plan of what remains is shown first (--dry-run ends there)"},
    {"--sheet", "", "FILE",
     "also write the plan as one HTML page at FILE, for a browser and\n"
     "the printer: the temperature profile drawn, every point with\n"
     "its clock, the totals, the warnings, the answers and the files.\n"
     "Written once the run's files are in place (with --dry-run it is\n"
     "the one file written; with --resume-at, the points that\n"
     "remain); never half-written: a sheet that cannot be written\n"
     "ends with status 9 and undoes nothing of the run"},
    {"--answers-from", "", "FILE",
     "print the answers recorded in FILE, the TK_input of an earlier\n"
     "run, as an answer file with comments, in the order the dialogue\n"
     "asks them; nothing is asked and no file is written. It gives\n"
     "the files of that run again, byte for byte when the label had\n"
     "at most 16 characters and the values at most two decimals;\n"
     "what TK_input cannot give back is said on standard error.\n"
     "The files of that run found beside FILE are checked against\n"
     "what the answers write: the full label and the values of\n"
     "three decimals that give them again are printed instead, and\n"
     "said; else each file that differs is named on standard error.\n"
     "A file that is no answer record is refused with status 2"},
    {"--", "", "", "end of the options; the program takes no operand"},
    {"--help", "-h", "", "print this help and exit"},
    {"--version", "", "", "print the version and exit"},
};

// The options' lines of --help: the option in a column of 12 (on a line of
// its own when longer), its usage from the fifteenth column on.
std::string options_help() {
  constexpr std::size_t usage_column = 14;
  std::string text;
  for (const option_usage& option : option_table) {
    std::string label = "  ";
    if (!option.short_name.empty()) label += std::string(option.short_name) + ", ";
    label += option.name;
    if (!option.argument.empty()) label += " " + std::string(option.argument);
    text += label;
    if (label.size() + 2 <= usage_column) {
      text += std::string(usage_column - label.size(), ' ');
    } else {
      text += "\n" + std::string(usage_column, ' ');
    }
    std::string usage(option.usage);
    if (const std::size_t at = usage.find("%points%"); at != std::string::npos) {
      usage.replace(at, 8, std::to_string(max_temperature_points));
    }
    for (const char c : usage) {
      text += c;
      if (c == '\n') text += std::string(usage_column, ' ');
    }
    text += "\n";
  }
  return text;
}

// The help, with the questions and the options from their tables.
std::string help_text() {
  return
    "Usage: vtcollect [--help | --version]\n"
    "  or:  vtcollect [--dry-run] [--batch | --plain] [--start-temperature K]\n"
    "                 [--sheet FILE] [--]\n"
    "  or:  vtcollect --answers-from TK_input\n"
    "  or:  vtcollect --resume-at K [--dry-run] [--start-temperature K]\n"
    "                 [--sheet FILE]\n"
    "\n"
    "Prepares a variable-temperature data collection on a KappaCCD diffractometer.\n"
    "The program asks its questions on the console (standard input and output)\n"
    "and writes its files into the current directory, replacing files of the\n"
    "same names:\n"
    "  nkcd.cmd             command file of the instrument control program nkcd\n"
    "  manip.kccd           shell script for the Linux PC that drives the instrument\n"
    "  TK_HTML.buf, TK_nprocess_out.buf, and by choice TK_denzo_x.buf,\n"
    "  TK_denzo_out.buf or TK_dirax_out.buf\n"
    "                       lists of the per-temperature result files\n"
    "  TK_input             a record of the answers of the run\n"
    "Every record of these files ends with CR LF. They take their names together,\n"
    "flushed to the disk, when the run ends normally: a run that ends otherwise\n"
    "changes none of them. One run at a time works in a directory.\n"
    "\n"
    "The questions, in the order asked (an answer file holds the answers in this\n"
    "order, without those not asked):\n" +
    questions_help() +
    "\n"
    "To answer from a file, put one answer per line, as typed at the console:\n"
    "  vtcollect < answers\n"
    "An answer may be followed by a comment, '!' after a blank (\"100 ! initial\n"
    "temperature\"), except the space group, which is a whole line.\n"
    "\n"
    "Slips: at a terminal, an answer that cannot be read, is out of range or\n"
    "would be taken otherwise than typed (0,5 read as 0; Si crystal unquoted read\n"
    "as Si; yes at the continue question taken as no; 3 at the menu taken as 1)\n"
    "gets one line saying why, and its question is asked again. From a pipe or a\n"
    "file the answers are taken as read, and each slip is named on standard error\n"
    "at the end.\n"
    "\n"
    "Notes: a plan as asked that may surprise (the final temperature is not a\n"
    "point; the last scans end more than 7 days after the start) gets a line\n"
    "after the plan summary at a terminal, or 'vtcollect: note: ...' on standard\n"
    "error at the end; --batch accepts it. The summary's total experiment time\n"
    "leaves out the ramps to the first point and to the ending temperature: at\n"
    "a terminal a line after it, and another after the ending temperature, give\n"
    "the time with them and the clock time of the end if started now.\n"
    "\n"
    "Review: at a terminal no file is written during the dialogue. After the\n"
    "last answer the answers are listed, numbered as an answer file lists\n"
    "them, with the time the ending temperature is reached; then y writes the\n"
    "files, n leaves without writing (status 6), and a number asks again from\n"
    "that answer on, each question offering its previous answer, which Enter\n"
    "keeps. Not with --plain, not in a dry run, not from a pipe or a file.\n"
    "\n"
    "Options:\n" +
    options_help() +
    "\n"
    "Examples:\n"
    "  vtcollect --dry-run                   see the plan first, write nothing\n"
    "  vtcollect --batch < answers           run an answer file, all or nothing\n"
    "  vtcollect --batch --dry-run < answers check an answer file and see its plan\n"
    "  vtcollect --answers-from TK_input > answers\n"
    "                                        the same experiment again: edit the\n"
    "                                        label, then vtcollect --batch < answers\n"
    "  vtcollect --dry-run --resume-at 172K  what remains of an experiment stopped\n"
    "                                        at 172 K; without --dry-run, nkcd.cmd\n"
    "                                        written anew from that point\n"    "\n"
    "Exit status:\n"
    "  0   normal end\n"
    "  1   an output file could not be created or written\n"
    "      (or: another run works in the directory, it cannot be locked or no\n"
    "      file can be created there, a commit cut off earlier cannot be ended,\n"
    "      standard input cannot be read, memory ran out, the console output\n"
    "      was lost (the files are in place), the output of --dry-run, --help\n"
    "      or --version could not be written; with --answers-from: its file\n"
    "      cannot be read, the answers not printed)\n"
    "  2   an unknown command-line argument\n"
    "      (or: a file given to --answers-from that is no answer record)\n"
    "  3   --batch: an answer refused (nothing was written)\n"
    "  4   an answer holds a character not allowed in a number, or a quoted\n"
    "      text where a number is read\n"
    "  5   the files are in place, but the directory could not be flushed:\n"
    "      a power cut could still lose their names\n"
    "  6   at a terminal, the operator left at the review (nothing written)\n"
    "      (or: --resume-at, the operator did not confirm)\n"
    "  7   --resume-at: a point, TK_input or nkcd.cmd that do not allow the\n"
    "      resume (nothing written)\n"
    "  8   a number beyond the range of its field, a repeat count missing\n"
    "      before an asterisk, or an input line longer than 2097152 characters\n"
    "  9   --sheet: the sheet could not be written (the run's files, if it\n"
    "      wrote any, are in place)\n"
    "  12  the console input ended while an answer was awaited\n";
}

// The name and version first, alone on their line, then the terms, each line
// ended by LF as in the help.
constexpr std::string_view version_text =
    "vtcollect " VTCOLLECT_VERSION "\n"
    "Copyright (C) " VTCOLLECT_COPYRIGHT "\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Edits (a character added, removed, replaced, or two neighbours swapped)
// between two words, ignoring case.
std::size_t edits_between(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The one option that a misspelt word most likely meant: at most two edits
// away (its value after '=' left aside), and nearer than any other option.
// Empty for a word spelt as an option (--help=full is no slip of the name)
// and for a word far from all of them; a slip of case counts as an edit.
std::string_view meant_option(std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  if (name.size() > 32) return {};
  std::string_view best;
  std::size_t best_edits = 3;
  bool tied = false;
  for (const option_usage& row : option_table) {
    const std::string_view option = row.name;
    if (option == "--") continue;
    if (name == option) return {};
    const std::size_t edits = std::max<std::size_t>(edits_between(name, option), 1);
    if (edits < best_edits) {
      best = option;
      best_edits = edits;
      tied = false;
    } else if (edits == best_edits) {
      tied = true;
    }
  }
  return tied ? std::string_view() : best;
}

// Whether the table lists the option of this word (its value after '='
// left aside).
bool listed(std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  return std::any_of(std::begin(option_table), std::end(option_table), [name](const option_usage& o) {
    return o.name == name || (!o.short_name.empty() && o.short_name == name);
  });
}

constexpr std::string_view try_help = "Try 'vtcollect --help' for more information.";

// A word starting with a hyphen was meant as an option; anything else, and
// every word after "--", is an operand, which this program takes none of.
// A word before "--" that is close to an option gets a hint.
status usage_error(std::string_view argument, bool operand) {
  const bool looks_like_option = !operand && argument.size() > 1 && argument[0] == '-';
  std::vector<std::string> lines = {
      std::string("vtcollect: ") + (looks_like_option ? "unrecognized option '" : "extra operand '") +
      shown_text(argument) + "'"};
  if (const std::string_view meant = operand ? std::string_view() : meant_option(argument);
      !meant.empty()) {
    lines.push_back("vtcollect: did you mean " + std::string(meant) + "?");
  }
  lines.emplace_back(try_help);
  return status::error(exit_status::usage, std::move(lines));
}

// A usage error of another kind: the message, and where to find help.
status usage_line(const std::string& message) {
  return status::error(exit_status::usage, {"vtcollect: " + message, std::string(try_help)});
}

// Help and version are all the output there is: a failed write (a full disk,
// a closed pipe) must not pass for success.
int print(std::string_view text, std::ostream& out, console& diagnostics) {
  errno = 0;
  out << text;
  const status closed = close_out(out, !out && errno != 0 ? errno : 0);
  if (closed.is_ok()) return to_int(exit_status::success);
  diagnostics.report(closed);
  return to_int(closed.code());
}

// The crystal's temperature at the start, in K: a number and nothing else,
// within what a cryostat or a room can hold.
bool read_start_temperature(std::string_view text, double& kelvin) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (!(value >= 1 && value <= 1000)) return false;
  kelvin = value;
  return true;
}

// An option that takes a value, given as NAME=VALUE or as NAME and then
// the value as the next argument (taken from the arguments): whether `a` is
// the option `name`, and its value in `value`, none when no argument follows.
bool option_value(std::string_view a, std::string_view name, int& i, int argc, char** argv,
                  std::optional<std::string_view>& value) {
  value.reset();
  if (a == name) {
    if (i + 1 < argc) value = argv[++i];
    return true;
  }
  if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

std::span<const option_usage> options() { return option_table; }

int run_program(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  // Every argument is checked before any is acted on, so that a misspelt
  // option is reported even next to a valid one.
  std::string_view answer_at_once;  // --help or --version, the first given
  run_mode mode;
  bool batch = false;
  bool plain = false;
  bool options_ended = false;
  bool start_given = false;
  std::optional<std::string> answers_from;
  std::optional<std::string> resume_at;
  // The operator reading the diagnostics at a terminal reads them in lines
  // that fit it.
  fit_diagnostics(is_terminal(2));
  // Usage errors and failed writes are diagnostics like any other: written
  // by the console, their lines ended by CR LF.
  console diagnostics(in, out, err);
  const auto refuse = [&diagnostics](const status& s) {
    diagnostics.report(s);
    return to_int(s.code());
  };
  std::optional<std::string_view> value;  // of the option at hand
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (options_ended) return refuse(usage_error(a, true));
    // Only an option of the table is parsed below: one that --help and the
    // papers tell.
    if (a.size() > 1 && a[0] == '-' && !listed(a)) return refuse(usage_error(a, false));
    if (a == "--") {
      options_ended = true;
    } else if (a == "-h" || a == "--help" || a == "--version") {
      if (a == "-h") a = "--help";
      if (answer_at_once.empty()) answer_at_once = a;  // the first decides, as with GNU tools
    } else if (a == "--dry-run") {
      mode.dry_run = true;
    } else if (a == "--batch") {
      batch = true;
    } else if (a == "--plain") {
      plain = true;
    } else if (option_value(a, "--start-temperature", i, argc, argv, value)) {
      if (!value) return refuse(usage_line("option '--start-temperature' requires an argument"));
      if (!read_start_temperature(*value, mode.start_temperature)) {
        return refuse(usage_line(
            "option '--start-temperature' takes a temperature from 1 to 1000 K, not '" +
                shown_text(*value) + "'"));
      }
      start_given = true;
    } else if (option_value(a, "--answers-from", i, argc, argv, value)) {
      if (answers_from) return refuse(usage_line("option '--answers-from' given twice"));
      if (!value) return refuse(usage_line("option '--answers-from' requires an argument"));
      answers_from = std::string(*value);
    } else if (option_value(a, "--sheet", i, argc, argv, value)) {
      if (!mode.sheet.empty()) return refuse(usage_line("option '--sheet' given twice"));
      if (!value || value->empty()) {
        return refuse(usage_line("option '--sheet' requires a file name"));
      }
      // The sheet never takes the place of a file of the run.
      const std::filesystem::path sheet = std::filesystem::path(*value).lexically_normal();
      const std::string name = sheet.filename().string();
      if ((sheet.parent_path().empty() || sheet.parent_path() == ".") &&
          (std::find(run_file_names.begin(), run_file_names.end(), name) != run_file_names.end() ||
           name == commit_record_name)) {
        return refuse(usage_line("option '--sheet' would write over " + name +
                                 ", a file of the run; give the sheet a name of its own"));
      }
      mode.sheet = std::string(*value);
    } else if (option_value(a, "--resume-at", i, argc, argv, value)) {
      if (resume_at) return refuse(usage_line("option '--resume-at' given twice"));
      if (!value) return refuse(usage_line("option '--resume-at' requires an argument"));
      resume_at = std::string(*value);
    } else {
      return refuse(usage_error(a, false));
    }
  }
  if (answer_at_once == "--help") return print(help_text(), out, diagnostics);
  if (answer_at_once == "--version") return print(version_text, out, diagnostics);
  if (resume_at) {
    // The answers come from TK_input: no way of reading them applies.
    if (batch || plain || answers_from) {
      return refuse(
          usage_line(std::string("option '--resume-at' takes its answers from TK_input: it takes "
                                 "no '") +
                     (batch ? "--batch" : plain ? "--plain" : "--answers-from") + "'"));
    }
    return to_int(resume_experiment(*resume_at, start_given, in, out, err, mode));
  }
  if (answers_from) {
    // It prints answers instead of asking them: a mode of the dialogue has
    // nothing to act on.
    if (mode.dry_run || batch || plain || start_given || !mode.sheet.empty()) {
      return refuse(
          usage_line(std::string("option '--answers-from' runs no dialogue: it takes no '") +
                     (mode.dry_run ? "--dry-run"
                      : batch      ? "--batch"
                      : plain      ? "--plain"
                      : start_given ? "--start-temperature"
                                   : "--sheet") +
                     "'"));
    }
    // Its messages quote the label as typed to an operator whose console
    // shows UTF-8.
    show_utf8_as_typed(is_terminal(2) && console_shows_utf8());
    return to_int(print_answers_from(*answers_from, out, err));
  }
  mode.how_read = batch ? reading::batch
                 : !plain && is_terminal_input(in) ? reading::guided
                                                   : reading::plain;
  // The operator reads the reasons of slips on a console that can show what
  // was typed: a character beyond ASCII is shown as such, not as its bytes.
  show_utf8_as_typed(policy_of(mode.how_read).guide_lines && is_terminal(1) &&
                     console_shows_utf8());
  return to_int(run(in, out, err, mode));
}

}  // namespace vtcollect
