#include "console/answer_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "experiment/acquisition_plan.h"
#include "text/shown_text.h"
#include "text/wrapped.h"

namespace vtcollect {
namespace {

// A plain reading that does not take the answer: the dialogue asks again,
// and with answers from a file the next line answers the same question, so
// every later answer lands one question early.
constexpr std::string_view asked_again = "not taken; the next line answers the same question";

constexpr std::array<answer_rule, 26> rules = {{
    {.kind = slip::blank_line, .problem = "is blank"},
    {.kind = slip::no_value,
     .problem = "gives no value, which would keep the earlier one",
     .taken = "nothing was read"},
    {.kind = slip::open_quote,
     .problem = "opens a quoted text that does not end on its line",
     .taken = "read with the lines after it as {}"},
    {.kind = slip::decimal_comma,
     .problem = "holds more than one value",
     .reason = "a decimal takes a point, not a comma",
     .taken = "read as {}"},
    {.kind = slip::unquoted_blanks,
     .problem = "holds more than one value",
     .reason = "a text with blanks goes in quotes",
     .taken = "read as {}"},
    {.kind = slip::second_value, .problem = "holds more than one value", .taken = "read as {}"},
    {.kind = slip::not_a_number,
     .problem = "is not a number",
     .plain_end = "Invalid decimal character {} was detected (unit=5).",
     .plain_end_status = exit_status::invalid_character},
    {.kind = slip::not_a_whole_number,
     .problem = "is not a whole number",
     .plain_end = "Invalid decimal character {} was detected (unit=5).",
     .plain_end_status = exit_status::invalid_character},
    {.kind = slip::quoted_number,
     .problem = "is quoted, where a number is read",
     .plain_end = "A quoted text was given where a number is read (unit=5).",
     .plain_end_status = exit_status::invalid_character},
    {.kind = slip::missing_count,
     .problem = "has an asterisk without a repeat count",
     .plain_end = "An asterisk without a repeat count was detected (unit=5).",
     .plain_end_status = exit_status::out_of_range},
    {.kind = slip::beyond_real,
     .problem = "is beyond the range of a number",
     .plain_end = "A value out of the range of a real was detected (unit=5).",
     .plain_end_status = exit_status::out_of_range},
    {.kind = slip::beyond_integer,
     .problem = "is beyond the range of a whole number",
     .plain_end = "A value out of the range of an integer was detected (unit=5).",
     .plain_end_status = exit_status::out_of_range},
    {.kind = slip::out_of_range,
     .problem = "is out of range",
     .taken = asked_again,
     .plain_asks_again = true},
    {.kind = slip::not_finite,
     .problem = "is not a finite number",
     .taken = asked_again,
     .plain_asks_again = true},
    {.kind = slip::no_point,
     .problem = "gives no temperature point",
     .taken = "taken: nkcd.cmd gets no scan"},
    {.kind = slip::too_many_points,
     .problem = "gives more than {max} temperature points",
     .taken = asked_again,
     .plain_asks_again = true},
    {.kind = slip::not_a_choice,
     .problem = "is not one of the choices",
     .taken = asked_again,
     .plain_asks_again = true},
    {.kind = slip::not_an_answer, .problem = "is not one of the answers", .taken = "taken as {}"},
    {.kind = slip::blank_answer,
     .problem = "is blank",
     .taken = asked_again,
     .plain_asks_again = true},
    {.kind = slip::left_over, .problem = "is left over"},
    {.kind = slip::byte_order_mark,
     .problem = "begins with a UTF-8 byte-order mark",
     .reason = "Notepad writes it at the start of a file saved as \"UTF-8\"",
     .taken = "the mark is read as part of the answer"},
    {.kind = slip::label_too_long, .problem = "is longer than 64 characters", .taken = "cut to {}"},
    {.kind = slip::space_group_too_long,
     .problem = "is longer than 16 characters",
     .taken = "cut to {}"},
    {.kind = slip::blank_label,
     .problem = "is blank",
     .taken = "replaced by the default label {}"},
    {.kind = slip::shared_names,
     .problem = "gives points that share their frame names",
     .reason = "{}",
     .taken = "taken: the frames of a point overwrite those of the point before"},
    {.kind = slip::unit_after_number,
     .problem = "holds more than one value",
     .reason = "type the number without its unit",
     .taken = "read as {}"},
}};

// The table is indexed by the enumeration.
constexpr bool in_order() {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (static_cast<std::size_t>(rules[i].kind) != i) return false;
  }
  return true;
}
static_assert(in_order(), "one entry per slip, in the order of the enumeration");

// `diagnostic` with `line` before its own lines.
status with_first_line(std::string line, const status& diagnostic) {
  std::vector<std::string> lines = {std::move(line)};
  lines.insert(lines.end(), diagnostic.lines().begin(), diagnostic.lines().end());
  return status::error(diagnostic.code(), std::move(lines));
}

std::string quoted(std::string_view typed) { return "\"" + shown_text(typed) + "\""; }

// "input line 4, the temperature step: "0,5""
std::string answer_located(std::int64_t line, const question& q, std::string_view typed) {
  return "input line " + std::to_string(line) + ", " + std::string(q.what) + ": " + quoted(typed);
}

// "input line 4, the temperature step: "0,5" holds more than one value (...)"
std::string located(std::int64_t line, const question& q, std::string_view typed, slip kind,
                    std::string_view detail) {
  return answer_located(line, q, typed) + " " + problem_text(kind, detail);
}

}  // namespace

std::span<const answer_rule> answer_rules() { return rules; }

const answer_rule& rule_of(slip kind) { return rules[static_cast<std::size_t>(kind)]; }

std::string problem_text(slip kind, std::string_view detail) {
  const answer_rule& r = rule_of(kind);
  std::string text(r.problem);
  if (const std::size_t at = text.find("{max}"); at != std::string::npos) {
    text.replace(at, 5, std::to_string(max_temperature_points));
  }
  const std::string_view reason = r.reason == "{}" ? detail : r.reason;
  if (!reason.empty()) text += " (" + std::string(reason) + ")";
  return text;
}

status unreadable_end(slip kind, std::string_view character, std::string_view where,
                      const question& q) {
  const answer_rule& r = rule_of(kind);
  std::string headline(r.plain_end);
  if (const std::size_t at = headline.find("{}"); at != std::string::npos) {
    headline.replace(at, 2, character);
  }
  return status::error(r.plain_end_status,
                       {std::move(headline), std::string(where),
                        "  while reading " + std::string(q.what)});
}

std::string refusal_text(std::int64_t line, const question& q, std::string_view typed,
                         slip kind, std::string_view detail) {
  return "vtcollect: --batch: " + located(line, q, typed, kind, detail) + "; accepted: " +
         std::string(q.accepted) + ".";
}

std::string guide_text(const question& q, std::string_view typed, slip kind,
                       std::string_view detail) {
  return " ! " + quoted(typed) + " " + problem_text(kind, detail) + "; accepted: " +
         std::string(q.accepted) + ".";
}

std::string warning_text(std::int64_t line, const question& q, std::string_view typed, slip kind,
                         std::string_view value, std::string_view detail) {
  std::string taken(rule_of(kind).taken);
  if (const std::size_t at = taken.find("{}"); at != std::string::npos) {
    taken.replace(at, 2, value);
  }
  return located(line, q, typed, kind, detail) + ": " + taken;
}

noticed in_last_line(const console& c, slip kind, std::string value) {
  noticed n{kind};
  n.line = c.line_number();
  n.typed = c.last_line();
  n.value = std::move(value);
  return n;
}

verdict judge(console& c, const question& q, const noticed& n) {
  switch (c.how_read()) {
    case reading::batch:
      // Every slip of the file is named in one refusal: this answer is
      // passed over, and the next line answers the next question.
      c.note_refusal(refusal_text(n.line, q, n.typed, n.kind, n.detail));
      return {verdict::action::pass};
    case reading::guided:
      // Enter alone: the question again is answer enough.
      // In lines that fit the screen.
      if (n.kind != slip::blank_line) {
        // The marker and the answer it quotes stay on the first line.
        const std::size_t marker_and_answer = std::string(" ! ").size() + quoted(n.typed).size();
        for (const std::string& line : wrapped(guide_text(q, n.typed, n.kind, n.detail),
                                               screen_width, "   ", marker_and_answer)) {
          c.write_line(line);
        }
      }
      return {verdict::action::ask_again};
    case reading::plain:
      break;
  }
  if (!n.plain_end.is_ok()) {
    // At a terminal, plain words come before the standard diagnostic.
    if (!c.input_is_terminal()) return {verdict::action::end, n.plain_end};
    return {verdict::action::end,
            with_first_line("vtcollect: " + located(n.line, q, n.typed, n.kind, n.detail) +
                                "; the run ends here.",
                            n.plain_end)};
  }
  const answer_rule& r = rule_of(n.kind);
  if (!r.taken.empty() && !n.as_it_reads) {
    c.note_slip(warning_text(n.line, q, n.typed, n.kind, n.value, n.detail),
                answer_located(n.line, q, n.typed).size());
  }
  return {r.plain_asks_again ? verdict::action::ask_again : verdict::action::take};
}

reading_policy policy_of(reading r) {
  switch (r) {
    case reading::batch:
      // In a file a blank line is most often an answer left out, and a quote
      // left open would take the answers after it: every later answer would
      // land one question early.
      return {.lines_shown = true, .blank_lines_skipped = false, .quotes_run_on = false,
              .end_checked = true, .checked_first = true};
    case reading::guided:
      // An empty line shows the question again: the cursor never sits on a
      // bare line, which looks like a hang.
      return {.blank_lines_skipped = false,
              .quotes_run_on = false,
              .guide_lines = true,
              .reviewed = true};
    case reading::plain:
      break;
  }
  return {};
}

verdict judge_all(console& c, const question& q, const std::vector<noticed>& slips) {
  for (const noticed& n : slips) {
    verdict v = judge(c, q, n);
    if (v.what != verdict::action::take) return v;
  }
  return {};
}

status refusal(const console& c, const status& ending) {
  if (c.refusals().empty()) return ending;
  std::vector<std::string> lines = c.refusals();
  if (c.refusals_left_out() > 0) {
    lines.push_back("vtcollect: --batch: and " + std::to_string(c.refusals_left_out()) +
                    " more refusals after these.");
  }
  // The end of the input, a refusal too, comes last; another error that
  // ended the checking run (a line too long, a failed read) comes first, so
  // that the last line stays a refusal, to which "No file was written." goes.
  if (ending.code() == exit_status::batch_refused) {
    lines.insert(lines.end(), ending.lines().begin(), ending.lines().end());
  } else {
    lines.insert(lines.begin(), ending.lines().begin(), ending.lines().end());
  }
  return status::error(exit_status::batch_refused, std::move(lines));
}

void read_as(console& c, reading r) { c.set_reading(r, policy_of(r).lines_shown); }

status input_ended(const console& c, const question& q) {
  if (c.how_read() == reading::batch) {
    const std::string where = c.line_number() == 0
                                  ? "the input is empty"
                                  : "the input ends after line " + std::to_string(c.line_number());
    return status::error(exit_status::batch_refused,
                         {"vtcollect: --batch: " + where + ", with no answer for " +
                          std::string(q.what) + "; accepted: " + std::string(q.accepted) + "."});
  }
  const status ended =
      status::error(exit_status::end_of_input,
                    {"An endfile record was detected in a READ statement (unit=5).",
                     "  after input line " + std::to_string(c.line_number()),
                     "  while reading " + std::string(q.what)});
  // At a terminal the end of the input was typed (Ctrl-D; on Windows Ctrl-Z
  // then Enter): said in plain words first.
  if (!c.input_is_terminal()) return ended;
  return with_first_line("vtcollect: the input ended where " + std::string(q.what) +
                             " was awaited; the run ends here.",
                         ended);
}

}  // namespace vtcollect
