// The files of one run and the directory they go to: the claim on the
// directory, the one look at each target, the temporaries, the commit that
// puts them all in place at the normal end of the run, and what a run cut off
// outright (SIGKILL, a power cut) left behind. A run that does not reach its
// normal end changes no name in the directory.
//
// The commit, once every temporary is complete and flushed: each earlier file
// gets a second name (a backup, TARGET.vtcollect-XXXXXX, a hard link); the
// record of the commit (which temporary goes to which name, with which
// backup) is written and flushed, and the directory with it; then each
// temporary is renamed over its target and the directory flushed again;
// only then do the backups and the record go. A rename that fails puts every
// earlier file back from its backup. A commit cut off (its record still
// there) is ended by the next run before its first question: finished when
// every new file is there, as it is from the moment the record exists;
// otherwise undone from the backups.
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
  target_bar bar = target_bar::none;  // why a writable file is not replaced
  int error = 0;  // errno: why the name cannot be replaced; 0 when it can
  // Whether a run can put its file there (absent, or a replaceable file).
  bool replaceable() const {
    return error == 0 && (kind == target_kind::absent || kind == target_kind::regular);
  }
};
target_check check_target(const std::string& name);
// Why a file cannot be created at a name that is not replaceable, as the
// diagnostics say it: "Permission denied", "it is a FIFO, not a regular file",
// "it is append-only".
std::string refusal_reason(const target_check& check);

// Whether `name` has the form of a temporary or a backup of a run
// (NAME.vtcollect-XXXXXX).
bool is_temporary_name(const std::string& name);

// The record of a commit in progress, in the directory of the run.
inline constexpr char commit_record_name[] = ".vtcollect-commit";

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

  // A commit that a run cut off left unfinished (its record is here): a
  // claimed run finishes it, or puts the earlier files back, and says which
  // in `told`; a dry run says what the next run will do. An error when it
  // can be neither finished nor undone: the run is refused.
  status settle_cut_off_commit(bool claimed_run, std::vector<std::string>& told);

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
  // Looks at every target once more and, when all can be replaced, puts
  // every temporary in place as the commit above; any failure before the
  // directory's last flush leaves the earlier set.
  commit_outcome commit();
  // Removes the temporaries handed over: the directory stays as it was.
  // Allocates nothing.
  void abandon() noexcept;

 private:
  bool claimed_ = false;
  struct replacement {
    std::string temporary;
    std::string target;
  };
  std::vector<replacement> pending_;
  std::vector<std::string> leftovers_;  // removed by a complete commit
  std::vector<std::string> recorded_;   // named by a cut-off commit's record
  directory_lock lock_;
};

}  // namespace vtcollect
