// The rules an answer is held to, in one table. Each entry says what is
// wrong with an answer (the rule), why (the reason) and what a plain reading
// does with it; the question says what it accepts. The refusal of --batch,
// the line of the guided dialogue at a terminal and the warning of a plain
// run are all built from the same entry:
//
//   vtcollect: --batch: input line 4, the temperature step: "0,5" holds more
//     than one value (a decimal takes a point, not a comma); accepted: ...
//   ! "0,5" holds more than one value (a decimal takes a point, not a comma); accepted: ...
//   vtcollect: warning: input line 4, the temperature step: "0,5" holds more
//     than one value (a decimal takes a point, not a comma): read as 0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "status/status.h"

namespace vtcollect {

// The question an answer is read for: its name in messages ("the initial
// temperature") and what it accepts ("a number from 90 to 370").
struct question {
  std::string_view what;
  std::string_view accepted;
};

// Every way an answer can be other than what the dialogue takes as typed.
enum class slip {
  blank_line,          // an empty line or blanks where an answer is awaited
  no_value,            // a lone comma or slash, or "3*": the field keeps what it held
  open_quote,          // a quoted text that does not end on its line
  decimal_comma,       // "0,5": two values, the first one read
  unquoted_blanks,     // "Si crystal": the first word read
  second_value,        // "12 34": the first value read
  not_a_number,        // "1OO"
  not_a_whole_number,  // "1." where a whole number is read
  quoted_number,       // "'100'"
  missing_count,       // "*1"
  beyond_real,         // "1e39"
  beyond_integer,      // "3000000000"
  out_of_range,        // "400" for a temperature
  not_finite,          // "inf" for the step
  no_point,            // a step of 0
  too_many_points,     // a step that gives more points than the plan takes
  not_a_choice,        // "3" at the scan-type menu
  not_an_answer,       // "yes" at a yes/no question, "3" at the cell menu
  blank_answer,        // a blank space group
  left_over,           // a line after the last answer
  byte_order_mark,     // the mark of a file saved as "UTF-8", before the first answer
  label_too_long,      // a label over the 64 characters its field keeps
  space_group_too_long,  // a space group over the 16 characters its field keeps
  blank_label,         // "' '": the default label instead
  shared_names,        // a step whose points share their frame names
  unit_after_number,   // "300 K": the number read, the unit a second value
};

struct answer_rule {
  slip kind = slip::blank_line;
  std::string_view problem = {};  // what is wrong, after the answer as typed: "is out of range"
  // Why, shown in parentheses; empty when the problem says it all; "{}":
  // the detail of the slip found.
  std::string_view reason = {};
  // What a plain reading makes of it, for its warning: "read as {}", where
  // {} is the value taken. Empty: no warning (the run ends with its own
  // diagnostic, or nothing of the answer is lost).
  std::string_view taken = {};
  // A plain reading asks the question again (from a file: the next line
  // answers it), as the dialogue always did; otherwise it takes the answer.
  bool plain_asks_again = false;
  // An answer that a plain reading cannot read: the first line of the
  // diagnostic that ends the run ({}: the character at fault), and its exit
  // status. Empty: a plain reading reads the answer.
  std::string_view plain_end = {};
  exit_status plain_end_status = exit_status::success;
};

// The whole table, one entry per slip, in the order of the enumeration.
std::span<const answer_rule> answer_rules();
const answer_rule& rule_of(slip kind);

// "PROBLEM (REASON)", as the three messages share it; `detail` fills the
// reason of a rule whose reason depends on the answer.
std::string problem_text(slip kind, std::string_view detail = {});
// The diagnostic that ends a plain reading of an answer it cannot read:
// the rule's plain_end, then `where` the answer stands ("  at character 3 of
// input line 2") and the question being read.
status unreadable_end(slip kind, std::string_view character, std::string_view where,
                      const question& q);
// The three messages. `typed` is shown escaped and cut; `value` replaces
// the {} of the warning.
std::string refusal_text(std::int64_t line, const question& q, std::string_view typed, slip kind,
                         std::string_view detail = {});
std::string guide_text(const question& q, std::string_view typed, slip kind,
                       std::string_view detail = {});
std::string warning_text(std::int64_t line, const question& q, std::string_view typed, slip kind,
                         std::string_view value, std::string_view detail = {});

// A slip as the reader or the question found it in one answer.
struct noticed {
  slip kind;
  std::int64_t line = 0;   // the input line, for the messages
  std::string typed = {};  // that line as typed
  std::string value = {};  // what a plain reading takes, for the {} of its warning
  std::string detail = {};  // the reason of a rule whose reason is "{}"
  // An answer a plain reading cannot read: the diagnostic it ends with.
  status plain_end = status::ok();
  // Taken by a plain reading as it reads ("yes" as yes): nothing to warn of.
  bool as_it_reads = false;
};

// The slip `kind` in the last input line taken from `c`.
noticed in_last_line(const console& c, slip kind, std::string value = {});

// What the question loop does with an answer after a slip.
struct verdict {
  // take: the answer is taken; ask_again: the question is asked again;
  // end: the run ends; pass: the answer is refused and the dialogue goes on
  // to the next question, so that every refusal is found in one run.
  enum class action { take, ask_again, end, pass };
  action what = action::take;
  status ending = status::ok();  // for action::end
};

// Judges one slip; the only place that knows what each reading does. In
// batch mode: the refusal, noted (see refusal()). In the guided dialogue:
// the line that says why, shown on the console, and the question again. In
// a plain reading: the answer taken, or asked again, as the dialogue always
// did, with its warning noted; an answer it cannot read ends the run.
verdict judge(console& c, const question& q, const noticed& n);
// One round of a question: the slips of the answer read judged in turn;
// the first that is not taken decides, else the answer is taken.
verdict judge_all(console& c, const question& q, const std::vector<noticed>& slips);

// What each reading does besides judging slips.
struct reading_policy {
  bool lines_shown = false;         // each line taken is shown, as if typed
  bool blank_lines_skipped = true;  // else a blank line is a slip
  bool quotes_run_on = true;        // a quoted text may go on over lines; else a slip
  bool end_checked = false;         // nothing may follow the last answer
  bool checked_first = false;       // the whole input is checked before the run
  // The operator sees the console as it goes: notes and the end by the
  // clock are shown on it, not named on standard error.
  bool guide_lines = false;
  // After the last answer the operator reviews the answers, and may change
  // one, before any file is written.
  bool reviewed = false;
};
reading_policy policy_of(reading r);
// Makes `c` read answers by `r`, showing what that reading shows.
void read_as(console& c, reading r);

// The refusals noted by --batch, in line order, as the status that ends the
// run (batch_refused), with the lines of `ending`, what ended the run: after
// them when it is a refusal (the end of the input), else before them;
// `ending` itself when there is no refusal.
status refusal(const console& c, const status& ending);

// The end of the input where an answer is awaited: the diagnostic, which
// for --batch is a refusal naming the question.
status input_ended(const console& c, const question& q);

}  // namespace vtcollect
