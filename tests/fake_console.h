// A console, and a whole session, on in-memory streams: what the operator
// types is given at the start, and what is shown on the console and written
// to standard error is kept in `out` and `err`.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "console/answer_rules.h"
#include "console/console.h"
#include "session/session.h"

namespace vtcollect {

// `input` is what the operator types; `how` is how the answers are read.
struct fake_console {
  explicit fake_console(std::string input = "", reading how = reading::plain)
      : in(std::move(input)) {
    read_as(con, how);
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  console con{in, out, err};
};

// A session whose operator types `answers`.
struct string_session {
  explicit string_session(std::string answers = "") : in(std::move(answers)) {}

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  session s{in, out, err};
};

}  // namespace vtcollect
