// The outcome of an operation that may end the run: ok, or the exit status
// and the diagnostic (complete lines, without line ends) that end it.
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

  bool is_ok() const { return code_ == exit_status::success; }
  exit_status code() const { return code_; }
  // The diagnostic, one entry per line.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  status() = default;
  exit_status code_ = exit_status::success;
  std::vector<std::string> lines_;
};

}  // namespace vtcollect

// Returns the status of `expr` from the enclosing function unless it is ok.
#define RETURN_IF_ERROR(expr)                      \
  do {                                             \
    ::vtcollect::status status_of_expr_ = (expr);  \
    if (!status_of_expr_.is_ok()) return status_of_expr_; \
  } while (false)
