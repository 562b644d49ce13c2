// Answer sets that several end-to-end tests run, and the normal run of each,
// run once per test program and kept: what a run under a fault is held to.
#pragma once

#include <map>
#include <string>

#include "harness.h"

namespace e2e {

// Omega scans, denzoindex, processing: every file but TK_dirax_out.buf.
inline const std::string omega_answers =
    answers({"Si-cubic", "100", "300", "20", "120", "1", "40", "1", "30", "20", "300", "y", "y",
             "1", "y", "P 21/c"});
// Phi/chi scans: TK_dirax_out.buf, and no continue question.
inline const std::string phichi_answers =
    answers({"Phase II", "150", "170", "10", "60", "2", "50", "10", "100", "y", "n", "1"});
// The largest plan: phi/chi scans over 2801 points, about 3 MB of nkcd.cmd.
inline const std::string largest_plan =
    answers({"largest", "90", "370", "0.09999", "360", "2", "40", "120", "293", "y", "y", "1"});

// The run of `answers` in an empty directory, without any fault.
inline const run_result& reference(const std::string& answers) {
  static std::map<std::string, run_result> runs;
  auto it = runs.find(answers);
  if (it == runs.end()) it = runs.emplace(answers, run_vtcollect(answers)).first;
  return it->second;
}

}  // namespace e2e
