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
  void lost(std::string what) { out_.losses.push_back(std::move(what)); }

 private:
  repeated_answers& out_;
};

void label_line(const recorded_answers& r, answer_lines& a) {
  if (r.label == fixed_text<16>()) {
    a.lost("record 1 holds no label: the run took a comma for it and its files carry 64 code-0 "
           "characters; line 1 gives the default label instead");
    a.add(quoted_answer(default_label), question_id::label);
    return;
  }
  if (r.label.is_blank()) {
    a.lost("record 1 holds 16 blanks, the start of a label whose rest is lost; line 1 gives '', "
           "the default label");
  } else if (r.label[15] != ' ') {
    a.lost("record 1 keeps the first 16 characters of the label and all are used: if it was "
           "longer, complete it on line 1");
  }
  a.add(quoted_answer(r.label.trimmed()), question_id::label);
}

// A step too wide for its field is lost, unless every such step gives the
// same run: one point at the initial temperature. A rising series walks by
// 1000 K or more and a falling one by 100 K or more, whichever it was.
void step_line(const recorded_answers& r, answer_lines& a) {
  const std::size_t line = a.next_line();
  if (r.t_step) {
    if (*r.t_step == 0) {
      a.lost("record 4: the temperature step is 0, so the run had no temperature point; "
             "--batch refuses such a step (line " + std::to_string(line) + ")");
    }
    a.add(number(*r.t_step), question_id::t_step);
    return;
  }
  const bool rising = r.t_final > r.t_initial;
  const double range = std::fabs(static_cast<double>(r.t_final) - r.t_initial);
  if (rising || range < 99.995) {
    const std::string one_point = rising ? "1000" : "-100";
    a.lost("record 4 shows the temperature step as ******; any step that wide gives the one "
           "point at the initial temperature, as " + one_point + " on line " +
           std::to_string(line) + " does");
    a.add(one_point, question_id::t_step);
    return;
  }
  a.lost("record 4 shows the temperature step as ******: its value is lost (-100 K or below); "
         "write it on line " + std::to_string(line) + " instead of the asterisks");
  a.add("******", question_id::t_step);
}

std::string yes_no(bool yes) { return yes ? "y" : "n"; }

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
  using enum question_id;
  repeated_answers out;
  answer_lines a(out);
  label_line(r, a);
  a.add(number(r.t_initial), t_initial);
  a.add(number(r.t_final), t_final);
  step_line(r, a);
  a.add(number(r.ramp_speed), ramp_speed);
  a.add(r.omega_scans ? "1" : "2", scan_type);
  a.add(number(r.detector_distance), detector_distance);
  if (r.omega_scans) {
    a.add(number(r.frame_width), frame_width);
    a.add(number(r.scan_width), scan_width);
  }
  a.add(number(r.time_per_frame), time_per_frame);
  a.add(number(r.t_ending), t_ending);
  a.add(yes_no(r.shutdown), shutdown);
  a.add(yes_no(r.execute), execute);
  a.add(std::to_string(r.cell_method), cell_method);
  if (r.omega_scans) {
    a.add(yes_no(r.continue_process), continue_process);
    // Its blanks after the symbol are the field's own.
    if (r.continue_process) a.add(std::string(r.space_group.trimmed()), space_group);
  }
  return out;
}

}  // namespace vtcollect
