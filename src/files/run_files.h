// The files of one run and the directory they go to: the claim on the
// directory, the one look at each target, the temporaries, the commit that
// puts them all in place at the normal end of the run, and the temporaries
// that a run cut off outright (SIGKILL, a power cut) left behind. A run that
// does not reach its normal end changes no name in the directory.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "status/status.h"

namespace vtcollect {

// What a run finds at the name of one of its files, looked at as it will
// replace it: the dry run's report, the opening of a file and the commit all
// ask this one function.
struct target_check {
  target_kind kind = target_kind::absent;
  int error = 0;  // errno: why the name cannot be replaced; 0 when it can
  // Whether a run can put its file there (absent, or a replaceable file).
  bool replaceable() const {
    return error == 0 && (kind == target_kind::absent || kind == target_kind::regular);
  }
};
target_check check_target(const std::string& name);
// Why a file cannot be created at a name that is not replaceable, as the
// diagnostics say it: "Permission denied", "it is a FIFO, not a regular file".
std::string refusal_reason(const target_check& check);

// Whether `name` has the form of a temporary of a run (NAME.vtcollect-XXXXXX,
// or NAME.vtcollect-tmp of earlier versions).
bool is_temporary_name(const std::string& name);

// What a commit did: the failures, and whether any name changed.
struct commit_outcome {
  std::vector<status> failures;
  bool changed = false;
};

class run_files {
 public:
  run_files() = default;
  run_files(const run_files&) = delete;
  run_files& operator=(const run_files&) = delete;
  ~run_files() { abandon(); }

  // Before the first question: refuses the run (status 1) when another run
  // works in the current directory or no file can be created there; installs
  // the interrupt handlers. Until then each file is put in place as it is
  // closed (a writer tested on its own); afterwards only by commit().
  status claim_directory();
  bool claimed() const { return claimed_; }

  // Temporaries that a run cut off left in the directory, told in lines for
  // standard error. A claimed run removes those of its own account once its
  // files are in place (a run that ends short changes nothing); a dry run
  // only names them, and says nothing while another run is working here,
  // whose temporaries they are.
  std::vector<std::string> tell_leftovers(bool claimed_run);

  // Creates the temporary for `target` after looking at the target; a
  // diagnostic naming the target when either cannot be done.
  status create(const std::string& target, std::string& temporary, int& fd);
  // Hands over a complete, closed temporary; put in place now unless the
  // directory is claimed.
  status finish(std::string temporary, std::string target);
  // Looks at every target once more and, when all can be replaced, renames
  // every temporary over its target, the directory flushed after the last.
  commit_outcome commit();
  // Removes the temporaries handed over: the directory stays as it was.
  // Allocates nothing.
  void abandon() noexcept;

 private:
  bool claimed_ = false;
  std::vector<replacement> pending_;
  std::vector<std::string> leftovers_;  // removed by a complete commit
  directory_lock lock_;
};

}  // namespace vtcollect
