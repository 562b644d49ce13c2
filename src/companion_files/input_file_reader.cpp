#include "companion_files/input_file_reader.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "companion_files/input_file.h"
#include "questions/questions.h"
#include "text/fields.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// The records of the file, without their line ends.
std::vector<std::string_view> records_of(std::string_view bytes) {
  std::vector<std::string_view> records;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view r = bytes.substr(0, end);
    if (end != std::string_view::npos && !r.empty() && r.back() == '\r') r.remove_suffix(1);
    records.push_back(r);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return records;
}

std::string quoted(std::string_view text) { return "\"" + shown_text(text) + "\""; }

// A question's name in the problems of a record.
std::string_view what(question_id id) { return row_of(id).record_what; }

// What a problem with a value starts with, after "record N ".
std::string about(std::string_view what) { return "(" + std::string(what) + "): "; }

// A real as its record shows it, without the blanks before it.
std::string value_of(float x) {
  std::string t = fixed(x, 6, 2);
  return t.erase(0, t.find_first_not_of(' '));
}

// Reads the records in order, each checked as a run writes it.
class record_reader {
 public:
  explicit record_reader(std::vector<std::string_view> records) : records_(std::move(records)) {}

  // The record read last, from 1, and what is wrong with the first at
  // fault: the reading stops there.
  int number() const { return number_; }
  const std::optional<std::string>& problem() const { return problem_; }

  // The value columns of the next record, once its comment is checked.
  std::optional<std::string_view> next() {
    if (problem_) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(number_);
    ++number_;
    if (records_.empty()) {
      fail("is missing: the file is empty");
      return std::nullopt;
    }
    if (index >= records_.size()) {
      fail("is missing: the file ends after record " + std::to_string(index) +
           ", and an answer record has 16");
      return std::nullopt;
    }
    const std::string_view r = records_[index];
    const std::string_view comment = questions()[index].record_comment;
    if (r.size() != input_file_value_width + comment.size() ||
        r.substr(input_file_value_width) != comment) {
      fail("is " + quoted(r) + ", not a value in columns 1 to 16 followed by \"" +
           std::string(comment) + "\"");
      return std::nullopt;
    }
    return r.substr(0, input_file_value_width);
  }

  // A bounded real, named and ranged as its question.
  std::optional<float> real(const question_row& row) { return real(row.record_what, row.low, row.high); }

  // A real as fixed(6,2) writes it, then 10 blanks. Asterisks, a value too
  // wide for its field, give 0 and set `*asterisks` where they are allowed.
  std::optional<float> real(std::string_view what, float low, float high,
                            bool* asterisks = nullptr) {
    const auto v = next();
    if (!v) return std::nullopt;
    const std::string_view field = v->substr(0, 6);
    const bool too_wide = asterisks != nullptr && field == "******";
    float x = 0;
    if (!too_wide) {
      const std::size_t start = field.find_first_not_of(' ');
      const std::string digits(field.substr(start == std::string_view::npos ? 6 : start));
      const bool syntax =
          !digits.empty() && digits.find_first_not_of("-.0123456789") == std::string::npos;
      if (syntax) x = std::strtof(digits.c_str(), nullptr);
      // Only the very characters that fixed(6,2) writes for the value.
      if (!syntax || fixed(x, 6, 2) != field) {
        fail(about(what) + quoted(field) + " is not a number with two decimals in columns 1 to 6");
        return std::nullopt;
      }
    }
    if (!blank(v->substr(6), 7)) return std::nullopt;
    if (too_wide) {
      *asterisks = true;
      return 0.0f;
    }
    if (x < low || x > high) {
      fail(about(what) + value_of(x) + " is out of the range a run accepts, " + bound(low) +
           " to " + bound(high));
      return std::nullopt;
    }
    return x;
  }

  // One character of `allowed`, then 15 blanks.
  std::optional<char> character(std::string_view what, std::string_view allowed,
                                std::string_view accepted) {
    const auto v = next();
    if (!v) return std::nullopt;
    if (allowed.find((*v)[0]) == std::string_view::npos) {
      fail(about(what) + quoted(v->substr(0, 1)) + " is not " + std::string(accepted));
      return std::nullopt;
    }
    if (!blank(v->substr(1), 2)) return std::nullopt;
    return (*v)[0];
  }

  void fail(std::string problem) {
    if (!problem_) problem_ = std::move(problem);
  }

  // The record after the 16th, if any.
  bool has_more() const { return records_.size() > 16; }

 private:
  bool blank(std::string_view columns, std::size_t first_column) {
    if (columns.find_first_not_of(' ') == std::string_view::npos) return true;
    const std::size_t first = columns.find_first_not_of(' ');
    const std::size_t last = columns.find_last_not_of(' ');
    fail("holds " + quoted(columns.substr(first, last + 1 - first)) + " in columns " +
         std::to_string(first_column) + " to 16, where a run writes blanks");
    return false;
  }

  static std::string bound(float b) {
    std::string t = fixed(b, 8, 1);
    t.erase(0, t.find_first_not_of(' '));
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    return t;
  }

  std::vector<std::string_view> records_;
  int number_ = 0;
  std::optional<std::string> problem_;
};

}  // namespace

input_file_reading read_input_file(std::string_view bytes) {
  input_file_reading result;
  recorded_answers& a = result.answers;
  record_reader in(records_of(bytes));

  if (const auto label = in.next()) a.label = fixed_text<16>(*label);
  if (const auto v = in.real(row_of(question_id::t_initial))) a.t_initial = *v;
  if (const auto v = in.real(row_of(question_id::t_final))) a.t_final = *v;
  bool step_too_wide = false;
  // Any step that fits its field; a wider one shows as asterisks.
  if (const auto v = in.real(row_of(question_id::t_step).record_what, -100, 1000,
                            &step_too_wide)) {
    if (!step_too_wide) a.t_step = *v;
  }
  if (const auto v = in.real(row_of(question_id::ramp_speed))) a.ramp_speed = *v;
  if (const auto v = in.character(what(question_id::scan_type), "12", "1 or 2")) {
    a.omega_scans = *v == '1';
  }
  if (const auto v = in.real(row_of(question_id::detector_distance))) a.detector_distance = *v;
  if (a.omega_scans) {
    if (const auto v = in.real(row_of(question_id::frame_width))) a.frame_width = *v;
    if (const auto v = in.real(row_of(question_id::scan_width))) a.scan_width = *v;
  } else {
    // Phi/chi scans never ask the widths: a run records them as 0.
    for (std::string_view what : {what(question_id::frame_width), what(question_id::scan_width)}) {
      const auto v = in.real(what, -100, 1000);
      if (v && *v != 0) {
        in.fail(about(what) + value_of(*v) + " for phi/chi scans, which never ask it (a run " +
                "records 0.00)");
      }
    }
  }
  if (const auto v = in.real(row_of(question_id::time_per_frame))) a.time_per_frame = *v;
  if (const auto v = in.real(row_of(question_id::t_ending))) a.t_ending = *v;
  if (const auto v = in.character(what(question_id::shutdown), "yn", "y or n")) {
    a.shutdown = *v == 'y';
  }
  if (const auto v = in.character(what(question_id::execute), "yn", "y or n")) {
    a.execute = *v == 'y';
  }
  if (const auto v = in.character(what(question_id::cell_method), "012", "0, 1 or 2")) {
    a.cell_method = *v - '0';
  }
  // Phi/chi scans never ask whether to continue: a run records n.
  if (const auto v = in.character(what(question_id::continue_process), a.omega_scans ? "yn" : "n",
                                  a.omega_scans ? "y or n" : "n for phi/chi scans")) {
    a.continue_process = *v == 'y';
  }
  if (const auto v = in.next()) {
    a.space_group = fixed_text<16>(*v);
    if (a.continue_process && a.space_group.is_blank()) {
      in.fail(about(what(question_id::space_group)) + quoted(*v) +
              " is blank, though record 15 continues the process");
    }
  }
  if (!in.problem() && in.has_more()) {
    result.fault_record = 17;
    result.problem = "follows the 16 records of an answer record";
    return result;
  }
  if (in.problem()) {
    result.fault_record = in.number();
    result.problem = *in.problem();
  }
  return result;
}

}  // namespace vtcollect
