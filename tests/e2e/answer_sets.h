// The answers of a run, named by the question they answer rather than by
// their place in the input: the lines, and the line numbers that messages
// name, follow from the order of the dialogue and from which questions the
// set's own answers leave out. Written from the dialogue as the manual gives
// it, not from the program's tables.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The questions, in the order the dialogue asks them.
enum class q {
  label,
  t_initial,
  t_final,
  t_step,
  ramp_speed,
  scan_type,  // 1 omega scans, 2 phi/chi scans
  distance,
  frame_width,  // omega scans only
  scan_width,   // omega scans only
  time_per_frame,
  t_ending,
  shutdown,
  execute,
  cell_method,
  continue_process,  // omega scans only
  space_group,       // only when the process continues; a whole line
};

inline constexpr std::size_t question_count = 16;

// What is typed at one question: one line, or several when it is asked
// again (an answer out of range, blank lines, then the one taken). None
// when the set leaves it unanswered.
class answer {
 public:
  answer() = default;
  answer(const char* line) : typed_{line} {}
  answer(std::string line) : typed_{std::move(line)} {}
  answer(std::initializer_list<std::string> lines) : typed_(lines) {}

  const std::vector<std::string>& typed() const { return typed_; }
  bool given() const { return !typed_.empty(); }

 private:
  std::vector<std::string> typed_;
};

// An answer per question, given with designated initialisers in the order
// of the dialogue; the questions a set does not ask may stay unanswered (the
// empty braces keep GCC from warning of them):
//   answer_set{.label = "Si", .t_initial = "100", ..., .cell_method = "1"}
//
// Which questions a set asks follows from its own answers: its scan type
// ("1" or "2") and its continue answer (y, Y, n or N), the last line of
// each when asked again. Any other text there leaves the set's shape
// unknown: take the lines of a set that says it, and change them with
// lines_with().
struct answer_set {
  answer label{};
  answer t_initial{};
  answer t_final{};
  answer t_step{};
  answer ramp_speed{};
  answer scan_type{};
  answer distance{};
  answer frame_width{};
  answer scan_width{};
  answer time_per_frame{};
  answer t_ending{};
  answer shutdown{};
  answer execute{};
  answer cell_method{};
  answer continue_process{};
  answer space_group{};

  const answer& operator[](q question) const;
  answer& operator[](q question);

  // A copy with `question` answered by `a` instead.
  answer_set with(q question, answer a) const;

  // The questions this set asks, in dialogue order.
  std::vector<q> questions() const;
  // The input lines in dialogue order; an asked question left unanswered
  // is a mistake in the test (std::logic_error).
  std::vector<std::string> lines() const;
  // The lines, each ended by LF: what goes on standard input.
  std::string text() const;
  // The 1-based input line of `question`'s first typed line.
  std::size_t line_of(q question) const;
  // The lines of the questions asked before `question`: input that ends
  // while `question` awaits its answer.
  std::vector<std::string> lines_before(q question) const;
  std::string text_before(q question) const;
  // The lines with `question`'s lines replaced by `typed`, which need not
  // answer it: the questions asked stay those of this set.
  std::vector<std::string> lines_with(q question, const std::vector<std::string>& typed) const;
};

}  // namespace e2e
