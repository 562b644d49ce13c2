#include "companion_files/input_file_reader.h"

#include <cstdlib>
#include <optional>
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
           ", and an answer record has " + std::to_string(question_count));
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

  // A real as fixed(6,2) writes it, then 10 blanks, within [low, high]
  // when low < high. Asterisks, a value too wide for its field, give 0 and
  // set `*asterisks` where they are allowed.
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
    if (low < high && (x < low || x > high)) {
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

  // A record after the last question's, if any.
  bool has_more() const { return records_.size() > question_count; }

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

// Why a question was not asked, in the problems of its record.
std::string_view not_asked_for(asked_when when) {
  return when == asked_when::process_continues ? "a run that does not continue the process"
                                               : "phi/chi scans";
}

// The question that decides whether this one is asked.
question_id decided_by(asked_when when) {
  return when == asked_when::process_continues ? question_id::continue_process
                                               : question_id::scan_type;
}

// One question's record, kept in `a`. A question that the recorded answers
// before it never ask holds what a run records for it: 0.00, the
// character of choice 0, or its text at start.
void read_answer(record_reader& in, const question_row& row, recorded_answers& a) {
  const bool asked = is_asked(row, a.values);
  const std::size_t i = static_cast<std::size_t>(row.id);
  switch (row.recorded) {
    case recorded_as::text: {
      const auto v = in.next();
      if (!v) return;
      a.columns[i] = fixed_text<16>(*v);
      // A whole line is never blank where it is asked.
      if (asked && row.kind == answer_kind::line && a.columns[i].is_blank()) {
        in.fail(about(row.record_what) + quoted(*v) + " is blank, though record " +
                std::to_string(record_number(decided_by(row.when))) + " continues the process");
      }
      return;
    }
    case recorded_as::real: {
      if (!asked) {
        const auto v = in.real(row.record_what, 0, 0);
        if (v && *v != 0) {
          in.fail(about(row.record_what) + value_of(*v) + " for " +
                  std::string(not_asked_for(row.when)) +
                  ", which never ask it (a run records 0.00)");
        }
        return;
      }
      // A real without a range takes any value; one too wide for its field
      // shows as asterisks.
      const bool unbounded = !(row.low < row.high);
      bool too_wide = false;
      if (const auto v = in.real(row.record_what, row.low, row.high,
                                 unbounded ? &too_wide : nullptr)) {
        a.values.*row.real = *v;
        a.too_wide[i] = too_wide;
      }
      return;
    }
    case recorded_as::character: {
      const std::string allowed(asked ? row.characters : row.characters.substr(0, 1));
      const std::string accepted =
          asked ? std::string(row.characters_text)
                : allowed + " for " + std::string(not_asked_for(row.when));
      if (const auto v = in.character(row.record_what, allowed, accepted)) {
        a.values.*row.choice = static_cast<std::int32_t>(row.characters.find(*v));
      }
      return;
    }
  }
}

}  // namespace

input_file_reading read_input_file(std::string_view bytes) {
  input_file_reading result;
  record_reader in(records_of(bytes));
  for (const question_row& row : questions()) read_answer(in, row, result.answers);
  if (!in.problem() && in.has_more()) {
    result.fault_record = static_cast<int>(question_count) + 1;
    result.problem = "follows the " + std::to_string(question_count) +
                     " records of an answer record";
    return result;
  }
  if (in.problem()) {
    result.fault_record = in.number();
    result.problem = *in.problem();
  }
  return result;
}

}  // namespace vtcollect
