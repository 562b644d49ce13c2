#include "console/answer_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "experiment/acquisition_plan.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// A plain reading that does not take the answer: the dialogue asks again,
// and with answers from a file the next line answers the same question, so
// every later answer lands one question early.
constexpr std::string_view asked_again = "not taken; the next line answers the same question";

constexpr std::array<answer_rule, 26> rules = {{
    {slip::blank_line, "is blank", "", ""},
    {slip::no_value, "gives no value, which would keep the earlier one", "", "nothing was read"},
    {slip::open_quote, "opens a quoted text that does not end on its line", "",
     "read with the lines after it as {}"},
    {slip::decimal_comma, "holds more than one value", "a decimal takes a point, not a comma",
     "read as {}"},
    {slip::unquoted_blanks, "holds more than one value", "a text with blanks goes in quotes",
     "read as {}"},
    {slip::second_value, "holds more than one value", "", "read as {}"},
    {slip::not_a_number, "is not a number", "", ""},
    {slip::not_a_whole_number, "is not a whole number", "", ""},
    {slip::quoted_number, "is quoted, where a number is read", "", ""},
    {slip::missing_count, "has an asterisk without a repeat count", "", ""},
    {slip::beyond_real, "is beyond the range of a number", "", ""},
    {slip::beyond_integer, "is beyond the range of a whole number", "", ""},
    {slip::out_of_range, "is out of range", "", asked_again, true},
    {slip::not_finite, "is not a finite number", "", asked_again, true},
    {slip::no_point, "gives no temperature point", "", "taken: nkcd.cmd gets no scan"},
    {slip::too_many_points, "gives more than {max} temperature points", "", asked_again, true},
    {slip::not_a_choice, "is not one of the choices", "", asked_again, true},
    {slip::not_an_answer, "is not one of the answers", "", "taken as {}"},
    {slip::blank_answer, "is blank", "", asked_again, true},
    {slip::left_over, "is left over", "", ""},
    {slip::byte_order_mark, "begins with a UTF-8 byte-order mark",
     "Notepad writes it at the start of a file saved as \"UTF-8\"",
     "the mark is read as part of the answer"},
    {slip::label_too_long, "is longer than 64 characters", "", "cut to {}"},
    {slip::space_group_too_long, "is longer than 16 characters", "", "cut to {}"},
    {slip::blank_label, "is blank", "", "replaced by the default label {}"},
    {slip::shared_names, "gives points that share their frame names", "{}",
     "taken: the frames of a point overwrite those of the point before"},
    {slip::unit_after_number, "holds more than one value",
     "type the number without its unit", "read as {}"},
}};

// The table is indexed by the enumeration.
constexpr bool in_order() {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (static_cast<std::size_t>(rules[i].kind) != i) return false;
  }
  return true;
}
static_assert(in_order(), "one entry per slip, in the order of the enumeration");

std::string quoted(std::string_view typed) { return "\"" + shown_text(typed) + "\""; }

// "input line 4, the temperature step: "0,5" holds more than one value (...)"
std::string located(std::int64_t line, const question& q, std::string_view typed, slip kind,
                    std::string_view detail) {
  return "input line " + std::to_string(line) + ", " + std::string(q.what) + ": " +
         quoted(typed) + " " + problem_text(kind, detail);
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
      if (n.kind != slip::blank_line) c.write_line(guide_text(q, n.typed, n.kind, n.detail));
      return {verdict::action::ask_again};
    case reading::plain:
      break;
  }
  if (!n.plain_end.is_ok()) return {verdict::action::end, n.plain_end};
  const answer_rule& r = rule_of(n.kind);
  if (!r.taken.empty() && !n.as_it_reads) {
    c.note_slip(warning_text(n.line, q, n.typed, n.kind, n.value, n.detail));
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
  return status::error(exit_status::end_of_input,
                       {"An endfile record was detected in a READ statement (unit=5).",
                        "  after input line " + std::to_string(c.line_number()),
                        "  while reading " + std::string(q.what)});
}

}  // namespace vtcollect
