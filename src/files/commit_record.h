// The commit of a run's files, its record, and what the next run does with a
// commit that was cut off. This is the one place where the protocol is told;
// run_files.cpp carries it out.
//
// The commit (run_files::commit), once every temporary is complete; each
// step is carried out by the function of run_files.cpp named with it:
//   1. identify_new_files: each temporary TARGET.vtcollect-XXXXXX is
//      flushed and closed; its identity and owner are taken, and each
//      target is looked at again (one that cannot be replaced stops the
//      commit: nothing changed).
//   2. keep_earlier_files: each earlier file gets a backup, a second name
//      TARGET.vtcollect-XXXXXX (a hard link), so it stays reachable, bytes
//      and mode; a symbolic link at the target gets a second name of the
//      link itself, which an undo puts back.
//   3. publish_record: the record is written to
//      .vtcollect-commit.vtcollect-XXXXXX, flushed, then published as
//      .vtcollect-commit by a rename that never replaces, and the directory
//      is flushed. A record at its name is therefore always whole when it
//      is published.
//   4. rename_into_place: each temporary is renamed over its target.
//   5. (commit itself) The directory is flushed: the files of the run are
//      in place.
//   6. remove_backups_and_record: the backups go, then the record;
//      remove_leftovers: then what a run cut off left, as looked at.
//   Failing at 1 to 3 (give_up): the backups and temporaries go. A rename
//   that fails at 4 (undo_commit): "undo" is appended to the record and
//   flushed, every earlier file is put back from its backup and every new
//   file that had no earlier one removed, the directory flushed, the record
//   removed.
//
// Cut off (SIGKILL, a power cut) at step k, what the next run finds and does,
// before its first question (a dry run only says it). settle_cut_off_commit
// reads the record and hands it to the function named in the last column;
// tell_leftovers names what steps 1 to 3 left:
//
//   k     | on the disk                         | record    | the next run
//   ------+-------------------------------------+-----------+-----------------------
//   1, 2  | earlier files; temporaries, backups | none      | names them; removes the
//         |                                     |           | runner's own, each still
//         |                                     |           | the file it looked at,
//         |                                     |           | when it ends normally
//         |                                     |           | (tell_leftovers)
//   3     | the same; the record's temporary,   | none      | the same
//         | perhaps cut short                   |           |
//   3-4   | each name earlier or new; the other | whole     | finishes: renames each
//         | new files at their temporaries      |           | temporary proven the
//         |                                     |           | recorded file; "its files
//         |                                     |           | are now in place"
//         |                                     |           | (finish_cut_off_commit)
//   5, 6  | every new file at its name; backups | whole     | removes the backups and
//         |                                     |           | the record
//         |                                     |           | (clear_cut_off_commit)
//   undo  | each name earlier or new            | + "undo"  | puts the earlier files
//         |                                     |           | back; "the earlier files
//         |                                     |           | are back"
//         |                                     |           | (undo_cut_off_commit)
//   any   | a new file missing or not proven    | whole     | puts the earlier back
//         |                                     |           | (undo_cut_off_commit)
//   any   | a name that cannot be looked at     | whole     | changes nothing; the run
//         |                                     |           | is refused (status 1)
//         |                                     |           | (stuck_commit)
//   any   | anything                            | damaged   | changes nothing; the run
//         |                                     |           | is refused (status 1),
//         |                                     |           | naming what holds which
//         |                                     |           | file and the backups
//         |                                     |           | (unread_record)
//
// Every rename and removal of a recovery acts on a name only when the file
// there is, at that moment, the recorded file (its identity: number and
// birth), of the recorded owner where the run gave it one; anything else
// stays where it is and is named. A name the record names that cannot be
// looked at (an error other than its absence) moves nothing: the run is
// refused, naming it. A record is read only when it is a regular file of the
// runner's, not a link, of at most max_record_size bytes, opened without
// waiting; it may name only the run's own files and their temporaries and
// backups. A record of another account, or anything else at its name, is
// said before the first question and never acted on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtcollect {

// The files a run writes, in the order it creates them: the only names a
// record may name, and the only ones whose temporaries are leftovers.
inline constexpr std::array<std::string_view, 8> run_file_names = {
    "nkcd.cmd",         "manip.kccd",       "TK_HTML.buf",         "TK_denzo_x.buf",
    "TK_denzo_out.buf", "TK_dirax_out.buf", "TK_nprocess_out.buf", "TK_input"};

// The record of a commit in progress, in the directory of the run.
inline constexpr char commit_record_name[] = ".vtcollect-commit";
// A record is a few hundred bytes; anything larger is not one.
inline constexpr std::size_t max_record_size = 64 * 1024;

// The form of every temporary and backup: TARGET.vtcollect-XXXXXX, six
// letters or digits nobody can plan for.
inline constexpr std::string_view temporary_mark = ".vtcollect-";
inline constexpr std::size_t temporary_tail = 6;
std::string temporary_name(std::string_view target, std::string_view random_part);
// Whether `name` has that form (for any target).
bool is_temporary_name(std::string_view name);
// Whether `name` has that form for `target`.
bool is_temporary_of(std::string_view name, std::string_view target);
// Whether six characters are ones a run gives a name: a run draws them
// until they hold a capital, a small letter and a digit, which a word an
// operator chooses ("backup", "v2beta", "old001") does not.
bool is_run_made(std::string_view random_part);
// Whether `name` is a temporary or backup of one of the run's files, or the
// record's temporary, with characters a run gives: what a run cut off may
// have left, and what a run that ends normally removes. Another name of
// that form is the operator's, named by no run and never removed.
bool is_leftover_name(std::string_view name);

// One file of a commit: the temporary that goes to the target, the new
// file's identity and the owner the run gave it, and the backup of the
// earlier file ("" when there was none) with that file's identity. An
// identity is a file's number and its birth (0: not kept by the file
// system, or a record of version 2, which has none; the number alone then
// tells).
struct commit_entry {
  std::string temporary;
  std::string target;
  std::uint64_t identity = 0;
  std::uint32_t owner = 0;
  std::string backup;
  std::uint64_t backup_identity = 0;
  std::uint64_t born = 0;
  std::uint64_t backup_born = 0;
  bool operator==(const commit_entry&) const = default;
};

// The text of a record (version 3): a header, the runner's account, a line
// per file (identity, temporary, target, owner, backup or "-", the backup's
// identity, the births of the new file and of the backup), and an end line
// holding a checksum of everything before it. A record of version 2, whose
// lines end before the births, is read too.
std::string record_text(std::uint32_t runner, const std::vector<commit_entry>& entries);
// What a commit being undone appends.
inline constexpr char undo_mark[] = "undo\n";

// A record read back.
struct parsed_record {
  bool whole = false;        // read as complete and intact
  std::string damage;        // why not, as the diagnostics say it
  std::uint32_t runner = 0;  // the account that wrote it
  std::vector<commit_entry> entries;
  bool undo = false;
};
parsed_record parse_record(std::string_view text);

// What stands at one name when the recovery looks. A name that could not be
// looked at (`error`) is unknown, never taken as absent.
struct seen_file {
  bool present = false;
  bool regular = false;  // a regular file, not a link
  std::uint64_t identity = 0;
  std::uint32_t owner = 0;
  std::uint64_t born = 0;
  int error = 0;  // errno of the look that failed
};
// Whether the name holds the file of that number and birth (a recorded
// birth of 0: the number alone).
bool same_file(const seen_file& at, std::uint64_t identity, std::uint64_t born);
struct seen_entry {
  seen_file temporary, target, backup;
};

// What the next run does with a record it read.
enum class recovery {
  finish,   // rename every remaining temporary over its target
  clear,    // every new file is at its name: the backups and record go
  undo,     // put every earlier file back
  stuck,    // neither can be done safely: nothing moves, the run is refused
};
struct recovery_plan {
  recovery what = recovery::stuck;
  // For `stuck`: which name keeps the recovery from acting, and why.
  std::vector<std::string> reasons;
};
// Decides from the record and what its names hold now; `seen` in the order
// of the record's entries.
recovery_plan decide_recovery(const parsed_record& record, const std::vector<seen_entry>& seen);

// Whether the name holds the entry's new file, at its temporary (the
// recorded owner's regular file) or at its target.
bool new_file_at_temporary(const commit_entry& e, const seen_file& at);
bool new_file_at_target(const commit_entry& e, const seen_file& at);
// Whether the name holds the entry's earlier file (which may be a symbolic
// link: the run replaces the link, and its backup is a second name of it).
bool earlier_file_at(const commit_entry& e, const seen_file& at);

}  // namespace vtcollect
