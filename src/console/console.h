// The operator's console: records shown on standard output with the
// line-start convention, answers read line by line from standard input,
// diagnostics written to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/status.h"

namespace vtcollect {

// The errno of a failed read of `in`, or 0. Only standard input read by the
// program itself keeps it; any other stream shows a read error as an end.
int read_error_of(const std::istream& in);

// Whether `in` is standard input read by the program itself and that is a
// terminal (a console window on Windows); any other stream is not.
bool is_terminal_input(const std::istream& in);

// For an operator who reads the diagnostics at a terminal: from now on each
// line on standard error is broken to fit 79 columns, the first keeping its
// prefix ("vtcollect: "), the others going on two columns in from where its
// text starts. Off by default: a file or a pipe gets one line a message,
// as it always did. The program sets it once, at its start.
void fit_diagnostics(bool on);
bool diagnostics_fit();

// Writes `line` and CR LF on `err`, broken to fit as above when it is on;
// the first `together` characters are not parted where they fit a line.
void write_diagnostic(std::ostream& err, std::string_view line, std::size_t together = 0);

// Standard output closed out, as the last thing a command does with it:
// flushed, and a write that failed, then or before (`earlier_error`, an
// errno), made an error of the command: "vtcollect: write error: REASON".
// Output that the user should have read and did not is no normal end.
status close_out(std::ostream& out, int earlier_error = 0);

// How answers are read (see answer_rules.h for the slips each one treats).
enum class reading {
  plain,   // as the dialogue always read: a slip is taken, then named on standard error
  guided,  // at a terminal: a slip is explained in one line and asked again
  batch,   // from a file or a pipe with --batch: a slip is refused
};

class console {
 public:
  console(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err) {}

  // Shows one console record. Its first character is the line-start control
  // (always a blank here: start a new line) and is not displayed. The line
  // break that ends a record is owed until the next record starts, so a
  // prompt leaves the cursor after its last character.
  void write_record(std::string_view record);
  // A free-form console line: one blank, then the text, shown as it stands.
  void write_line(std::string_view text);
  // Ends the line the cursor is on (after a prompt), so that what comes
  // next on the screen, a diagnostic, starts a line of its own.
  void end_line();

  // The longest input line taken (without its line end): lines of two
  // megabytes keep memory bounded whatever the input, and hold any answer.
  static constexpr std::size_t max_line_length = std::size_t{1} << 21;

  // Why the last next_line() gave no line when the input had not ended.
  enum class input_failure { none, line_too_long, read_error };

  // Takes the next input line without its line end; false when there is
  // none: at the end of the input, or on the failure that failure() names.
  // When lines are shown, the line is shown as if typed: the line, then CR LF.
  bool next_line(std::string& line);
  input_failure failure() const { return failure_; }
  // The errno of a failed read, for input_failure::read_error.
  int read_error() const { return read_error_; }
  // Answers given again, at a terminal, after the operator asked to change
  // a later one: next_line() takes these lines first, in order, instead of
  // reading the input, and nothing is shown on standard output until the
  // last of them is taken.
  void replay(std::vector<std::string> lines) {
    replayed_ = std::move(lines);
    replay_next_ = 0;
  }
  bool replaying() const { return replay_next_ < replayed_.size(); }
  // The previous answer to the question asked next: taken in place of the
  // next line read when that line is empty or blank (the operator pressed
  // Enter to keep it). Good for that one line.
  void offer(std::string previous) {
    offered_ = std::move(previous);
    has_offer_ = true;
  }

  // A previous answer kept without asking, after the operator changed
  // another one at the review: the next next_line() takes it instead of
  // reading, and shows it after its prompt as if typed. Good for that one
  // line.
  void keep(std::string previous) {
    kept_ = std::move(previous);
    has_kept_ = true;
  }

  // Number of input lines taken so far.
  std::int64_t line_number() const { return line_number_; }
  // The last input line taken, as typed.
  const std::string& last_line() const { return last_line_; }

  // How answers are read: plain, guided at a terminal, or batch (answers
  // from a file or a pipe, by strict rules); `show_lines`: each line taken
  // is shown after its prompt, as if typed. Set through read_as()
  // (answer_rules.h), which knows what each reading shows.
  void set_reading(reading r, bool show_lines) {
    reading_ = r;
    show_lines_ = show_lines;
  }
  reading how_read() const { return reading_; }
  // Whether the answers come from a terminal, where the operator reads what
  // ends a run as it happens.
  bool input_is_terminal() const { return is_terminal_input(in_); }

  // Writes the diagnostic of an error to standard error.
  void report(const status& s);
  // Writes lines that are no error (what the run found or did) to standard
  // error.
  void tell(const std::vector<std::string>& lines);

  // The errno of the first write to standard output that failed, 0 while
  // none has. The dialogue goes on without its console; a report, which is
  // all the output there is, does not.
  int write_error() const { return write_error_; }
  // Standard output closed out (close_out), with the first failed write.
  status close_out() { return vtcollect::close_out(out_, write_error_); }

  // The slips of a plain reading, each "input line N, ...": kept to be
  // named on standard error when the run ends, and in a dry run's report.
  // Only the first max_slips are kept, the rest counted: endless input
  // keeps memory and standard error bounded.
  static constexpr std::size_t max_slips = 100;
  // `answer_end`: where the quoted answer ends in the description, so that
  // a line fitted to the screen does not part it from what goes before.
  void note_slip(std::string description, std::size_t answer_end = 0) {
    if (slips_.size() < max_slips) {
      slips_.push_back(std::move(description));
      slip_answer_ends_.push_back(answer_end);
    } else {
      ++slips_not_kept_;
    }
  }
  const std::vector<std::string>& slips() const { return slips_; }
  // For each slip kept, where its quoted answer ends (0: not known).
  const std::vector<std::size_t>& slip_answer_ends() const { return slip_answer_ends_; }
  // Notes on a plan as asked that may surprise (the text after "note: "),
  // kept to be written to standard error after the slips.
  void note(std::string text) { notes_.push_back(std::move(text)); }
  const std::vector<std::string>& notes() const { return notes_; }
  // Writes every slip kept as a warning line to standard error, then how
  // many more there were, then every note as a note line.
  void report_slips();

  // The refusals of --batch, each a whole line: kept so that one refusal
  // names them all. The first max_refusals are kept, then only counted.
  static constexpr std::size_t max_refusals = 100;
  void note_refusal(std::string line) {
    if (refusals_.size() < max_refusals) {
      refusals_.push_back(std::move(line));
    } else {
      ++refusals_left_out_;
    }
  }
  const std::vector<std::string>& refusals() const { return refusals_; }
  std::size_t refusals_left_out() const { return refusals_left_out_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool started_ = false;  // the first record starts with CR, not CR LF
  reading reading_ = reading::plain;
  bool show_lines_ = false;
  std::vector<std::string> slips_;
  std::vector<std::size_t> slip_answer_ends_;
  std::vector<std::string> refusals_;
  std::size_t refusals_left_out_ = 0;
  std::vector<std::string> notes_;
  std::uint64_t slips_not_kept_ = 0;
  std::int64_t line_number_ = 0;
  std::string last_line_;
  std::vector<std::string> replayed_;
  std::size_t replay_next_ = 0;
  std::string offered_;
  bool has_offer_ = false;
  std::string kept_;
  bool has_kept_ = false;
  input_failure failure_ = input_failure::none;
  int read_error_ = 0;
  int write_error_ = 0;
};

}  // namespace vtcollect
