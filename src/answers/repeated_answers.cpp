#include "answers/repeated_answers.h"

#include <cmath>

#include "questions/questions.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

// A real as recorded, without its blanks and its trailing zeros: "100",
// "0.5", "-50". It reads back as the very value recorded.
std::string number(float x) {
  std::string t = fixed(x, 16, 2);
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of('0') + 1);
  if (t.back() == '.') t.pop_back();
  return t;
}

class answer_lines {
 public:
  explicit answer_lines(repeated_answers& out) : out_(out) {}

  // The line number that the next answer takes.
  std::size_t next_line() const { return out_.lines.size() + 1; }

  void add(std::string value, question_id id) {
    out_.lines.push_back(answer_file_line(std::move(value), id));
    out_.asked.push_back(id);
  }
  void lost(std::string what, question_id id) {
    out_.losses.push_back(std::move(what));
    out_.lost.push_back(id);
  }

 private:
  repeated_answers& out_;
};

// The label: what its 16 recorded characters cannot say is lost.
void label_line(const question_row& row, const recorded_answers& r, answer_lines& a) {
  const fixed_text<16>& label = r[row.id];
  const std::string record = "record " + std::to_string(record_number(row.id));
  const std::string line = "line " + std::to_string(a.next_line());
  // 16 code-0 characters: the label was answered with a comma, which reads
  // no value and leaves the field as it starts. A comma again gives the
  // same files; the default label would not.
  if (label == fixed_text<16>()) {
    a.lost(record + " holds no label: the run took a comma for it, and its files carry 64 " +
           "code-0 characters for the label; " + line + " gives the comma again, which a " +
           "plain run takes as that run did and --batch refuses",
           row.id);
    a.add(",", row.id);
    return;
  }
  if (label.is_blank()) {
    a.lost(record + " holds 16 blanks, the start of a label whose rest is lost; " + line +
           " gives '', the default label",
           row.id);
  } else if (label[15] != ' ') {
    a.lost(record + " keeps the first 16 characters of the label and all are used: if it was " +
           "longer, complete it on " + line,
           row.id);
  }
  a.add(quoted_answer(label.trimmed()), row.id);
}

// A step too wide for its field is lost, unless every such step gives the
// same run: one point at the initial temperature. A rising series walks by
// 1000 K or more and a falling one by 100 K or more, whichever it was.
void step_line(const question_row& row, const recorded_answers& r, answer_lines& a) {
  const std::string record = "record " + std::to_string(record_number(row.id));
  const std::size_t line = a.next_line();
  const float t_initial = r.values.t_initial;
  const float t_final = r.values.t_final;
  if (!r.is_too_wide(row.id)) {
    const float step = r.values.*row.real;
    if (step == 0) {
      a.lost(record + ": the temperature step is 0, so the run had no temperature point; " +
             "--batch refuses such a step (line " + std::to_string(line) + ")",
             row.id);
    }
    a.add(number(step), row.id);
    return;
  }
  const bool rising = t_final > t_initial;
  const double range = std::fabs(static_cast<double>(t_final) - t_initial);
  if (rising || range < 99.995) {
    const std::string one_point = rising ? "1000" : "-100";
    a.lost(record + " shows the temperature step as ******; any step that wide gives the one " +
           "point at the initial temperature, as " + one_point + " on line " +
           std::to_string(line) + " does",
           row.id);
    a.add(one_point, row.id);
    return;
  }
  a.lost(record + " shows the temperature step as ******: its value is lost (-100 K or below); " +
         "write it on line " + std::to_string(line) + " instead of the asterisks",
         row.id);
  a.add("******", row.id);
}

}  // namespace

std::string quoted_answer(std::string_view text) {
  std::string q = "'";
  for (const char ch : text) {
    q += ch;
    if (ch == '\'') q += ch;
  }
  return q + "'";
}

repeated_answers repeat_answers(const recorded_answers& r) {
  repeated_answers out;
  answer_lines a(out);
  for (const question_row& row : questions()) {
    if (!is_asked(row, r.values)) continue;
    if (row.id == question_id::label) {
      label_line(row, r, a);
    } else if (row.id == question_id::t_step) {
      step_line(row, r, a);
    } else if (row.recorded == recorded_as::real) {
      a.add(number(r.values.*row.real), row.id);
    } else if (row.recorded == recorded_as::character) {
      a.add(std::string(1, recorded_character(row, r.values)), row.id);
    } else {
      // Its blanks after the text are the field's own.
      const std::string_view text = r[row.id].trimmed();
      a.add(row.kind == answer_kind::text ? quoted_answer(text) : std::string(text), row.id);
    }
  }
  return out;
}

}  // namespace vtcollect
