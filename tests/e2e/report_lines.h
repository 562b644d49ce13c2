// Reading a dry run's report in a test: a file's line, where what becomes
// of the file may go on in the lines under it.
#pragma once

#include <string>
#include <vector>

#include "../support.h"

namespace e2e {

// The report's line of a file, with the lines under it (23 columns in)
// joined by blanks; "" when the report names no such file.
inline std::string report_line(const std::string& out, const std::string& name) {
  const std::vector<std::string> lines = test_support::split_records(out + "\r\n");
  const std::string under(23, ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("  " + name + " ")) continue;
    std::string joined = lines[i];
    while (++i < lines.size() && lines[i].starts_with(under)) {
      joined += " " + lines[i].substr(under.size());
    }
    return joined;
  }
  return "";
}

}  // namespace e2e
