// The outcome of an operation that may end the run: ok, or the exit status
// and the diagnostic (complete lines, without line ends) that end it; or,
// in the guided dialogue at a terminal, a slip that was explained and asks
// for the same question again.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "status/exit_status.h"

namespace vtcollect {

class [[nodiscard]] status {
 public:
  static status ok() { return status(); }
  static status error(exit_status code, std::vector<std::string> lines) {
    status s;
    s.code_ = code;
    s.lines_ = std::move(lines);
    return s;
  }

  // The answer was a slip, already explained: the question is asked again.
  // Only the guided dialogue gives it, and every question loop consumes it.
  static status ask_again() {
    status s;
    s.again_ = true;
    return s;
  }

  bool is_ok() const { return code_ == exit_status::success && !again_; }
  bool asks_again() const { return again_; }
  // Neither ok nor a question asked again: the run ends with code().
  bool ends_run() const { return code_ != exit_status::success; }
  exit_status code() const { return code_; }
  // The diagnostic, one entry per line.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  status() = default;
  exit_status code_ = exit_status::success;
  bool again_ = false;
  std::vector<std::string> lines_;
};

}  // namespace vtcollect

// Returns the status of `expr` from the enclosing function unless it is ok.
#define RETURN_IF_ERROR(expr)                      \
  do {                                             \
    ::vtcollect::status status_of_expr_ = (expr);  \
    if (!status_of_expr_.is_ok()) return status_of_expr_; \
  } while (false)

// Returns the status of `expr` from the enclosing function when it ends the
// run; ok and a question asked again go on.
#define RETURN_IF_ENDS(expr)                                \
  do {                                                      \
    ::vtcollect::status status_of_expr_ = (expr);           \
    if (status_of_expr_.ends_run()) return status_of_expr_; \
  } while (false)
