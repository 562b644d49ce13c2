// The files of one run and the directory they go to: the claim on the
// directory, the one look at each target, the temporaries, the commit that
// puts them all in place at the normal end of the run, and what a run cut off
// outright (SIGKILL, a power cut) left behind. A run that does not reach its
// normal end changes no name in the directory. The commit's steps, its
// record and the recovery are told in commit_record.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/commit_record.h"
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
  // can be neither finished nor undone, or when the record is damaged, of
  // another account or no record at all: the run is refused, and nothing
  // moves (a dry run says it in `told`).
  status settle_cut_off_commit(bool claimed_run, std::vector<std::string>& told);
  // What the settling did to the directory ("" when it changed nothing):
  // the last line of a run that then ends short says it.
  const std::string& recovered() const { return recovered_; }

  // Temporaries that a run cut off left in the directory (those of the
  // run's files and of the record only), told in lines for standard error.
  // A claimed run removes those of its own account once its files are in
  // place, each only while it is still the file that was looked at (a run
  // that ends short changes nothing); a dry run only names them, and says
  // nothing while another run is working here, whose temporaries they are.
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
  // Allocates nothing, but for the note of a temporary that stays.
  void abandon() noexcept;
  // Removes one temporary; one that stays is noted.
  void discard(const std::string& temporary) noexcept;
  // What a run could not do and the operator can: a mode not kept; a
  // backup, the record, its draft, a temporary or a leftover not removed;
  // lines for standard error, whatever the run's end.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  bool claimed_ = false;
  struct replacement {
    std::string temporary;
    std::string target;
    std::string note;  // the mode that could not be kept, said once in place
  };
  struct leftover {
    std::string name;
    std::uint64_t identity = 0, born = 0, changed = 0;
  };
  std::vector<replacement> pending_;
  std::vector<leftover> leftovers_;    // removed by a complete commit
  std::vector<std::string> recorded_;  // named by a cut-off commit's record
  std::vector<std::string> notes_;
  std::vector<std::pair<std::string, std::string>> mode_notes_;  // temporary, note
  std::string recovered_;
  // The commit's steps that act on what the run holds (commit_record.h).
  commit_outcome give_up(const std::vector<commit_entry>& entries, std::vector<std::string> lines);
  commit_outcome undo_commit(const std::vector<commit_entry>& entries, const commit_entry& failed,
                             int err);
  void remove_leftovers();
  status finish_cut_off_commit(const std::vector<commit_entry>& entries,
                               std::vector<std::string>& told);
  status undo_cut_off_commit(const std::vector<commit_entry>& entries,
                             std::vector<std::string> errors, std::vector<std::string>& told);
  bool record_stands_ = false;  // a record that is not ended: leftovers wait
  directory_lock lock_;
};

}  // namespace vtcollect
