// The sheet of a plan: one self-contained HTML page that a browser opens
// and prints (no script, nothing fetched): the profile drawn in SVG, every
// point with its clock, the totals, the notes and warnings, the answers and
// the files of the run. Every time on it comes from the plan's clock
// (experiment/schedule.h), as the dry run's report shows it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "experiment/schedule.h"
#include "plan_report/plan_report.h"
#include "session/session.h"
#include "status/status.h"

namespace vtcollect {

// A file on the sheet: its name, its size, and what becomes of it.
struct sheet_file {
  std::string name;
  std::int64_t bytes = -1;  // -1: not written by this run
  std::string state;
};

// What the sheet shows.
struct sheet_content {
  std::string heading;   // what the sheet is the plan of: a run, a dry run, a resume
  std::string label;     // as typed, escaped by the sheet
  float ending = 0;      // the ending temperature, K
  std::int32_t points_in_plan = 0;  // the full plan's count
  std::int32_t frames_per_scan = 0;
  schedule plan;         // the points shown, and the clock
  std::vector<labelled_value> totals;
  std::vector<std::string> warnings;  // lines as the report gives them
  std::vector<std::string> answers;   // as an answer file lists them
  std::vector<sheet_file> files;
  std::time_t made = 0;
};

// The sheet of a run or a dry run that went through, from its record and
// its session; `made`: now.
sheet_content run_sheet(const kappa_ccd_module& m, const session& s, std::time_t made);

// The answers given, as an answer file lists them, from the texts typed.
std::vector<std::string> answer_lines(const std::vector<given_answer>& given);

// A text from outside for HTML: & < > " ' as entities, control characters
// and bytes that are no valid UTF-8 as \xHH (a backslash as \\).
std::string html_text(std::string_view text);

// The page. Every time of the day on it (which alone depends on `made`)
// stands in an element of class "clock".
std::string sheet_html(const sheet_content& c);

// Writes `html` at `path` under a temporary beside it, renamed over it when
// complete: nothing half-written at `path`. An error names the sheet and
// says why; the run's own files are not touched.
status write_sheet(const std::string& path, std::string_view html);

}  // namespace vtcollect
