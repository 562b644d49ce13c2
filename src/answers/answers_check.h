// Whether the answers printed from an answer record give again the files
// that the recorded run left beside it; and, when they do not, which answer
// the record could not keep (a label cut after 16 characters, a value
// rounded to two decimals), as far as those files tell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "companion_files/input_file_reader.h"
#include "answers/repeated_answers.h"

namespace vtcollect {

// A file of the run found beside the record.
struct file_beside {
  std::string name;   // as a run names it: "nkcd.cmd"
  std::string shown;  // as a message names it: "'old/nkcd.cmd'"
  std::string bytes;
};

// Runs the dialogue and every writer in memory (no file created, nothing
// locked) on `printed` as a plain reading's input, and compares what they
// write with `beside`. A file that this run would not write is not
// compared; one whose lines end with LF alone is compared as if they ended
// with CR LF. Returns the diagnostic lines, each starting
// "vtcollect: --answers-from: ", without line end, in this order: the
// files with LF alone, if any; then, unless every file compared is the
// same, each file that differs with its first differing line, and what the
// record lost that the files show (the label in full, the values with a
// third decimal that give the files again) or that nothing it rounds
// explains them. When the answers end a plain run on an error, that alone
// is said. `record` is the record's name as messages show it.
std::vector<std::string> check_files_beside(const recorded_answers& recorded,
                                            const repeated_answers& printed,
                                            const std::vector<file_beside>& beside,
                                            std::string_view record);

}  // namespace vtcollect
