// The exit statuses of vtcollect: every way a run can end.
#pragma once

#include <string_view>

namespace vtcollect {

enum class exit_status : int {
  success = 0,            // normal end
  // An output file could not be created or written; also: another run works
  // in the directory, no file can be created there, standard input cannot be
  // read, memory ran out, or a report, the help or the version could not be
  // written.
  file_error = 1,
  usage = 2,              // an unknown command-line argument
  batch_refused = 3,      // --batch: an answer refused before any file was written
  invalid_character = 4,  // a character or quoted text not allowed in a number
  names_not_flushed = 5,  // the files are in place, but the directory could not
                          // be flushed: a power cut could still lose their names
  left_at_review = 6,     // at a terminal, the operator left at the review, or did not
                          // confirm a --resume-at: nothing written
  resume_refused = 7,     // --resume-at: a point, TK_input or files of the experiment
                          // that do not allow the resume: nothing written
  out_of_range = 8,       // a number beyond its field, a repeat without count,
                          // or an input line longer than two megabytes
  sheet_not_written = 9,  // --sheet: the sheet could not be written; the run's files,
                          // if it wrote any, are in place
  end_of_input = 12,      // the console input ended while an answer was awaited
};

constexpr int to_int(exit_status s) { return static_cast<int>(s); }

// The words of each status's meaning, phrases parted by "; ", that every
// paper telling the statuses uses; empty for a number that is no status. A
// status added above without its words here fails the build (-Wswitch), and
// the papers' tests then ask for it in every paper.
constexpr std::string_view meaning(exit_status s) {
  switch (s) {
    case exit_status::success: return "normal end";
    case exit_status::file_error: return "could not be created or written";
    case exit_status::usage: return "unknown";
    case exit_status::batch_refused: return "--batch; refused";
    case exit_status::invalid_character: return "not allowed in a number";
    case exit_status::names_not_flushed: return "could not be flushed";
    case exit_status::left_at_review: return "left at the review; not confirm";
    case exit_status::resume_refused: return "--resume-at";
    case exit_status::out_of_range: return "beyond the range of its field";
    case exit_status::sheet_not_written: return "--sheet; could not be written";
    case exit_status::end_of_input: return "ended";
  }
  return {};
}

}  // namespace vtcollect
