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

// What the files beside a record prove of the answers that repeat its run.
struct checked_answers {
  // The answers to print: the record's, with what the files beside it prove
  // in place of what the record lost (the label in full, a third decimal).
  repeated_answers answers;
  // The diagnostic lines, each starting with the voice's prefix, without
  // line end.
  std::vector<std::string> said;
  // Whether any file beside was compared, and whether every one compared is
  // what a plain run of `answers` writes.
  bool compared = false;
  bool agree = false;
};

// Runs the dialogue and every writer in memory (no file created, nothing
// locked) on the printed answers as a plain reading's input, and compares
// what they write with `beside`; where they part, looks for what the record
// lost that the files prove: the label in full (from the lists or the
// script), values with a third decimal that give the files again. A file
// that this run would not write is not compared; one whose lines end with
// LF alone is compared as if they ended with CR LF. What is said, in this
// order: the files with LF alone, if any; what was taken from the files;
// or else, when the files stay apart, why (the record holds other values
// than those the files were written with, or nothing explains it), then
// each file that differs with its first differing line. When the answers
// end a plain run on an error, that alone is said. `record` is the
// record's name as messages show it.
// How the check speaks: the start of each line, and what it calls the
// answers; with `printed`, the answers are printed, and a verdict that keeps
// the record's says so.
struct check_voice {
  std::string_view prefix;
  std::string_view answers;
  bool printed;
};
inline constexpr check_voice answers_from_voice = {"vtcollect: --answers-from: ",
                                                   "the printed answers", true};

checked_answers check_files_beside(const recorded_answers& recorded,
                                   const repeated_answers& printed,
                                   const std::vector<file_beside>& beside,
                                   std::string_view record,
                                   const check_voice& voice = answers_from_voice);

}  // namespace vtcollect
