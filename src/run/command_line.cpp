/*
 * Turns the command line into one action and its exit status: a usage message, the help, the
 * version, the answers of an earlier record, or the dialogue. run_program first reads the words
 * into a run_mode and a few locals; a word it cannot take ends the run at once, before the input
 * is used or a file opened. What was collected is then acted on in a fixed order: help or version,
 * then --answers-from, then the dialogue. The streams come from the caller, and the result is an
 * exit_status turned into an int.
 */
#include "run/command_line.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "run/answers_from.h"
#include "run/run_sequence.h"
#include "console/console.h"
#include "status/exit_status.h"
#include "text/shown_text.h"

#ifndef VTCOLLECT_VERSION
#error "VTCOLLECT_VERSION is set by the build from the project version"
#endif

namespace vtcollect {
namespace {

// One literal joined from adjacent strings, so each line needs its own newline at the end. Nothing
// ties this text to the code: an option added to or changed in run_program, or another exit
// status, has to be changed here by hand.
constexpr std::string_view help_text =
    "Usage: vtcollect [--help | --version]\n"
    "  or:  vtcollect [--dry-run] [--batch | --plain] [--]\n"
    "  or:  vtcollect --answers-from TK_input\n"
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
    "To answer from a file, put one answer per line, as typed at the console:\n"
    "  vtcollect < answers\n"
    "An answer may be followed by a comment, '!' after a blank (\"100 ! initial\n"
    "temperature\"), except the space group, which is a whole line.\n"
    "\n"
    "Slips: at a terminal, an answer that cannot be read, is out of range or\n"
    "would be taken otherwise than typed (0,5 read as 0; Si crystal unquoted read\n"
    "as Si; yes taken as no; 3 at the menu taken as 1) gets one line saying why,\n"
    "and its question is asked again. From a pipe or a file the answers are\n"
    "taken as always, and each slip is named on standard error at the end.\n"
    "\n"
    "Options:\n"
    "  --dry-run   ask and show everything as a run does, but create, replace or\n"
    "              remove no file; end with a report of the plan: every temperature\n"
    "              point with the clock times of its scans, the estimates with the\n"
    "              ramps to the first point and to the ending temperature, the\n"
    "              options chosen, warnings, and the files that would be written or\n"
    "              would stay as they are\n"
    "  --batch     answers from a file or a pipe, all or nothing: the whole input\n"
    "              (1 MiB at most) is checked before any file is written, and each\n"
    "              answer is shown after its question. Refused, with status 3 and\n"
    "              a message naming the input line: an answer the dialogue would\n"
    "              ask again (out of range, a step that gives no point or more\n"
    "              than 2801), a blank line, a lone comma or slash, more than one\n"
    "              value on a line (2,5 for 2.5; two words unquoted), a yes/no\n"
    "              answer other than y, Y, n or N, a menu choice other than 0, 1\n"
    "              or 2, an answer that is not a number where one is read, the\n"
    "              input ending before the last question, and any line after it.\n"
    "              Taken: a comma or a slash after the answer, a comment. A UTF-8\n"
    "              mark at the start is skipped; UTF-16 text and a terminal are\n"
    "              refused at once\n"
    "  --plain     at a terminal too, the dialogue as from a pipe: slips are taken,\n"
    "              then named on standard error\n"
    "  --answers-from FILE\n"
    "              print the answers recorded in FILE, the TK_input of an earlier\n"
    "              run, as an answer file with comments, in the order the dialogue\n"
    "              asks them; nothing is asked and no file is written. It gives\n"
    "              the files of that run again, byte for byte when the label had\n"
    "              at most 16 characters and the values at most two decimals;\n"
    "              what TK_input cannot give back is said on standard error.\n"
    "              A file that is no answer record is refused with status 2\n"
    "  --          end of the options; the program takes no operand\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Examples:\n"
    "  vtcollect --dry-run                   see the plan first, write nothing\n"
    "  vtcollect --batch < answers           run an answer file, all or nothing\n"
    "  vtcollect --batch --dry-run < answers check an answer file and see its plan\n"
    "  vtcollect --answers-from TK_input > answers\n"
    "                                        the same experiment again: edit the\n"
    "                                        label, then vtcollect --batch < answers\n"
    "\n"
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
    "  4   an answer holds a character not allowed in a number\n"    "  5   the files are in place, but the directory could not be flushed:\n"
    "      a power cut could still lose their names\n"
    "  8   a number beyond the range of its field, a repeat count missing\n"
    "      before an asterisk, or an input line longer than 2097152 characters\n"
    "  12  the console input ended while an answer was awaited\n";

// The macro has to expand to a quoted string, because it is joined to its neighbours as adjacent
// literals; a bare number would not compile.
constexpr std::string_view version_line = "vtcollect " VTCOLLECT_VERSION "\n";

// A word starting with a hyphen was meant as an option; anything else, and
// every word after "--", is an operand, which this program takes none of.
int usage_error(std::string_view argument, bool operand, std::ostream& err) {
  // The size test makes a lone "-" an operand and keeps argument[0] from being read when the word
  // is empty. With `operand` set the hyphen no longer counts: "--help" after "--" is reported as
  // an extra operand.
  const bool looks_like_option = !operand && argument.size() > 1 && argument[0] == '-';
  err << "vtcollect: " << (looks_like_option ? "unrecognized option '" : "extra operand '")
      << shown_text(argument) << "'\n"
      << "Try 'vtcollect --help' for more information.\n";
  err.flush();
  return to_int(exit_status::usage);
}

// A usage error of another kind: the message, and where to find help.
int usage_line(const std::string& message, std::ostream& err) {
  err << "vtcollect: " << message << "\n"
      << "Try 'vtcollect --help' for more information.\n";
  err.flush();
  return to_int(exit_status::usage);
}

// Help and version are all the output there is: a failed write (a full disk,
// a closed pipe) must not pass for success.
int print(std::string_view text, std::ostream& out, std::ostream& err) {
  // Cleared so that an error left by an earlier call cannot be reported as the cause of this
  // write's failure.
  errno = 0;
  out << text;
  // The stream may hold the text in its buffer, so a full disk may show only at the flush; testing
  // the stream before it could miss the failure.
  out.flush();
  if (out) return to_int(exit_status::success);
  // A stream can fail without errno being set; EIO then stands in, so that the message does not
  // read as success. The value is saved before writing to `err`, which could change it.
  const int error = errno != 0 ? errno : EIO;
  err << "vtcollect: write error: " << std::strerror(error) << "\n";
  err.flush();
  return to_int(exit_status::file_error);
}

}  // namespace

// Returns at the first word it cannot take, so of several mistakes only the first is reported.
// Clashes between options are looked at after the loop, because the words may come in any order.
int run_program(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  // Every argument is checked before any is acted on, so that a misspelt
  // option is reported even next to a valid one.
  std::string_view answer_at_once;  // --help or --version, the first given
  run_mode mode;
  bool plain = false;
  bool options_ended = false;
  // Optional, so that an option not given differs from an empty name: "--answers-from=" stores an
  // empty string, which still counts as given and is passed on as the path.
  std::optional<std::string> answers_from;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Whatever follows "--" is refused, a second "--" included; "--" as the last word changes
    // nothing.
    if (options_ended) return usage_error(a, true, err);
    if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "--version") {
      // Only remembered here, so that the words after it are still checked: "--help --bogus" ends
      // as a usage error and prints no help. "--version --help" prints the version.
      if (answer_at_once.empty()) answer_at_once = a;  // the first decides, as with GNU tools
    } else if (a == "--dry-run") {
      mode.dry_run = true;
    } else if (a == "--batch") {
      mode.batch = true;
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "--answers-from" || a.starts_with("--answers-from=")) {
      // Tested before the value is taken, so a second use is refused even when it names the same
      // file or has no argument.
      if (answers_from) return usage_line("option '--answers-from' given twice", err);
      // "--answers-from" has 14 characters, so a longer word is the form with "=", whose value
      // starts at index 15. "--answers-from=TK_input" gives "TK_input"; with nothing after the
      // "=", substr(15) starts right at the end, which is allowed and gives an empty string. Both
      // numbers change with the option's name.
      if (a.size() > 14) {
        answers_from = std::string(a.substr(15));
      } else if (i + 1 < argc) {
        // The next word is taken as the file name whatever it looks like, and the index moves past
        // it so that the loop does not read it again. "--answers-from --batch" therefore names a
        // file "--batch" and leaves batch mode off, and a "--" taken this way does not end the
        // options.
        answers_from = argv[++i];
      } else {
        return usage_line("option '--answers-from' requires an argument", err);
      }
    } else {
      // Words without a hyphen come here too; usage_error tells the two kinds apart by the first
      // character.
      return usage_error(a, false, err);
    }
  }
  // Help and version come before the check of option clashes: "--help --answers-from x --batch"
  // prints the help, and x is not opened.
  if (answer_at_once == "--help") return print(help_text, out, err);
  if (answer_at_once == "--version") return print(version_line, out, err);
  if (answers_from) {
    // It prints answers instead of asking them: a mode of the dialogue has
    // nothing to act on.
    if (mode.dry_run || mode.batch || plain) {
      // Only one clashing option is named, in the order of this expression and not of the command
      // line: "--plain --dry-run" names --dry-run. A new mode of the dialogue has to be added both
      // to the condition and here.
      return usage_line(std::string("option '--answers-from' runs no dialogue: it takes no '") +
                            (mode.dry_run ? "--dry-run" : mode.batch ? "--batch" : "--plain") +
                            "'",
                        err);
    }
    return to_int(print_answers_from(*answers_from, out, err));
  }
  // The input is asked whether it is a terminal only when neither --batch nor --plain has settled
  // the matter. --plain reaches run() through this flag alone, so beside --batch it changes
  // nothing; --dry-run has no part in it, and a dry run at a terminal is guided too.
  mode.guided = !mode.batch && !plain && is_terminal_input(in);
  return to_int(run(in, out, err, mode));
}

}  // namespace vtcollect
