#include "files/run_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace vtcollect {
namespace {

status cannot_create(const std::string& name, const std::string& reason) {
  return status::error(exit_status::file_error, {"vtcollect: cannot create " + name + ": " + reason});
}

// The current directory as the operator would name it.
std::string here() {
  try {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    if (!ec) return p.string();
  } catch (const std::exception&) {
    // a name that cannot be shown in this code page
  }
  return "the current directory";
}

// The names in the current directory that a run cut off may have left.
std::vector<std::string> leftovers_here() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_leftover_name(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

seen_file seen(const std::string& name) {
  if (name.empty()) return {};
  const file_facts f = facts_of(name);
  return {f.present, f.present && f.kind == file_facts::type::regular, f.identity, f.owner,
          f.born, f.error};
}

// Six characters for a new temporary or backup, of the kind a run gives.
std::string run_made_characters() {
  for (;;) {
    std::string part = random_characters();
    if (is_run_made(part)) return part;
  }
}

seen_entry seen_now(const commit_entry& e) {
  return {seen(e.temporary), seen(e.target), seen(e.backup)};
}

std::vector<seen_entry> seen_now(const std::vector<commit_entry>& entries) {
  std::vector<seen_entry> all;
  for (const commit_entry& e : entries) all.push_back(seen_now(e));
  return all;
}

std::string targets_of(const std::vector<commit_entry>& entries) {
  std::string names;
  for (const commit_entry& e : entries) names += (names.empty() ? "" : " ") + e.target;
  return names;
}

std::string error_text(int err) { return std::strerror(err); }

// A name that could not be looked at: unknown, so it stays.
std::string cannot_look(const std::string& name, int err) {
  return "cannot look at " + name + ": " + error_text(err) + "; it stays";
}

// Each rename and removal of a commit or a recovery: done only while the
// name holds the expected file (its number and birth), looked at right
// before; "" when done, else why not. In a sticky directory no other
// account can swap a name of the runner's between the look and the act.

std::string rename_proven(const std::string& from, std::uint64_t identity, std::uint64_t born,
                          const std::string& to) {
  const seen_file at = seen(from);
  if (at.error != 0) return cannot_look(from, at.error);
  if (!at.present) return from + " is gone";
  if (!same_file(at, identity, born)) return from + " is no longer the recorded file; it stays";
  if (const int err = rename_over(from, to); err != 0) {
    return "cannot rename " + from + " to " + to + ": " + error_text(err);
  }
  return "";
}

std::string remove_proven(const std::string& name, std::uint64_t identity, std::uint64_t born) {
  const seen_file at = seen(name);
  if (at.error != 0) return cannot_look(name, at.error);
  if (!at.present) return "";
  if (!same_file(at, identity, born)) return name + " is no longer the recorded file; it stays";
  if (const int err = remove_file(name); err != 0) {
    return "cannot remove " + name + ": " + error_text(err);
  }
  return "";
}

// Renames every temporary still there over its target; the errors, as lines.
std::vector<std::string> put_new_files(const std::vector<commit_entry>& entries) {
  std::vector<std::string> errors;
  for (const commit_entry& e : entries) {
    if (new_file_at_target(e, seen(e.target))) continue;
    // The temporary of the recorded owner, the target as it was before.
    const seen_file temporary = seen(e.temporary);
    std::string why;
    if (!new_file_at_temporary(e, temporary)) {
      why = e.temporary + " is not the recorded file; it stays";
    } else {
      why = rename_proven(e.temporary, e.identity, e.born, e.target);
    }
    if (!why.empty()) {
      errors.push_back("vtcollect: " + why);
      break;
    }
  }
  return errors;
}

// Puts every earlier file back from its backup, removes the new files that
// had no earlier one and every temporary; the errors, as lines. A backup
// that could not be put back stays.
std::vector<std::string> put_back(const std::vector<commit_entry>& entries) {
  std::vector<std::string> errors;
  for (const commit_entry& e : entries) {
    std::string why;
    const seen_file target = seen(e.target);
    if (!e.backup.empty()) {
      // A target that still is the earlier file needs no rename.
      if (!earlier_file_at(e, target)) {
        why = rename_proven(e.backup, e.backup_identity, e.backup_born, e.target);
      }
    } else if (target.error != 0) {
      why = cannot_look(e.target, target.error);
    } else if (new_file_at_target(e, target)) {
      why = remove_proven(e.target, e.identity, e.born);
    }
    if (!why.empty()) {
      errors.push_back("vtcollect: cannot put back the earlier " + e.target + ": " + why);
      continue;
    }
    if (new_file_at_temporary(e, seen(e.temporary))) {
      if (const int err = discard_temporary(e.temporary); err != 0) {
        errors.push_back("vtcollect: cannot remove " + e.temporary + ": " + error_text(err));
      }
    }
    if (!e.backup.empty()) {
      if (std::string left = remove_proven(e.backup, e.backup_identity, e.backup_born);
          !left.empty()) {
        errors.push_back("vtcollect: " + left);
      }
    }
  }
  return errors;
}

// Which names hold a new file and which the earlier one, and where the
// earlier files are kept: for a commit that could be neither finished nor
// undone.
std::vector<std::string> name_the_mix(const std::vector<commit_entry>& entries, const char* whose) {
  std::string fresh, earlier, neither, unknown, kept;
  for (const commit_entry& e : entries) {
    const seen_file target = seen(e.target);
    std::string& list = target.error != 0                                       ? unknown
                        : new_file_at_target(e, target)                         ? fresh
                        : earlier_file_at(e, target) || (e.backup.empty() && !target.present) ? earlier
                                                                                 : neither;
    list += " " + e.target;
    if (!e.backup.empty() && earlier_file_at(e, seen(e.backup))) kept += " " + e.backup;
  }
  std::vector<std::string> lines;
  if (!fresh.empty()) lines.push_back(std::string("  new files of ") + whose + ":" + fresh);
  if (!earlier.empty()) lines.push_back(std::string("  files as before ") + whose + ":" + earlier);
  if (!neither.empty()) lines.push_back("  neither the earlier file nor the new one:" + neither);
  if (!unknown.empty()) lines.push_back("  names that cannot be looked at:" + unknown);
  if (!kept.empty()) lines.push_back("  the earlier files are kept at:" + kept);
  return lines;
}

// The backups and the record go once the names they kept are settled;
// what cannot go is said, with what the operator can do.
std::vector<std::string> remove_backups_and_record(const std::vector<commit_entry>& entries) {
  std::vector<std::string> notes;
  for (const commit_entry& e : entries) {
    if (e.backup.empty()) continue;
    if (std::string why = remove_proven(e.backup, e.backup_identity, e.backup_born);
        !why.empty()) {
      notes.push_back("vtcollect: " + why + "; it kept the earlier " + e.target +
                      " during the commit and is no longer needed");
    }
  }
  if (const int err = remove_file(commit_record_name); err != 0) {
    notes.push_back(std::string("vtcollect: cannot remove ") + commit_record_name + ": " +
                    error_text(err) + "; the next run in this directory removes it");
  }
  return notes;
}

status flush_failure(int err) {
  return status::error(
      exit_status::names_not_flushed,
      {"vtcollect: cannot flush the directory " + here() + " to the disk: " + std::strerror(err),
       "  the files of the run are in place, but a power cut could still lose their new names;",
       "  the record of the commit and the backups stay, and the next run removes them"});
}

// What stands at the record's name.
struct record_found {
  enum class state { none, whole, damaged, not_a_record, other_account, unreadable } what =
      state::none;
  std::string why;  // for all but none and whole
  parsed_record record;
};

record_found read_record() {
  record_found r;
  using state = record_found::state;
  const file_facts f = facts_of(commit_record_name);
  if (!f.present && f.error == 0) return r;
  const std::uint32_t me = runner_account();
  if (f.error != 0) {
    r.what = state::unreadable;
    r.why = error_text(f.error);
  } else if (f.kind != file_facts::type::regular) {
    r.what = state::not_a_record;
    r.why = f.kind == file_facts::type::directory ? "a directory"
            : f.kind == file_facts::type::link    ? "a symbolic link"
                                                  : "not a regular file";
  } else if (f.owner != me) {
    r.what = state::other_account;
    r.why = std::to_string(f.owner);
  }
  if (r.what != state::none) return r;
  std::string text;
  std::uint32_t owner = 0;
  const int err = read_bounded(commit_record_name, max_record_size, text, owner);
  if (err == EFBIG) {
    r.what = state::damaged;
    r.why = "it is larger than any record";
  } else if (err == EINVAL || err == ELOOP) {
    r.what = state::not_a_record;
    r.why = "not a regular file";
  } else if (err != 0) {
    r.what = state::unreadable;
    r.why = error_text(err);
  } else if (owner != me) {
    r.what = state::other_account;
    r.why = std::to_string(owner);
  } else {
    r.record = parse_record(text);
    if (r.record.whole && r.record.runner != me) {
      r.record.whole = false;
      r.record.damage = "it names account " + std::to_string(r.record.runner) +
                        ", not the one that owns it";
    }
    r.what = r.record.whole ? state::whole : state::damaged;
    r.why = r.record.damage;
  }
  return r;
}

// For a record that cannot be read: each temporary or backup of the run's
// files, and what it holds as far as identities tell (a second name of the
// file now at its target, or another: the earlier file or the new one).
std::vector<std::string> describe_names_here() {
  std::vector<std::string> lines;
  const std::vector<std::string> beside = leftovers_here();
  for (std::string_view file : run_file_names) {
    const std::string target(file);
    const seen_file at = seen(target);
    for (const std::string& name : beside) {
      if (!is_temporary_of(name, target)) continue;
      const bool same = at.present && seen(name).identity == at.identity;
      lines.push_back("  " + name + (same ? ": the same file as " : ": earlier or new ") + target +
                      (at.present ? "" : " (absent)"));
    }
  }
  return lines;
}

}  // namespace

target_check check_target(const std::string& name) {
  target_check c;
  c.error = inspect_target(name, c.kind, c.bar);
  return c;
}

std::string refusal_reason(const target_check& check) {
  switch (check.bar) {
    case target_bar::append_only:
      return "it is append-only";
    case target_bar::immutable:
      return "it is immutable";
    case target_bar::other_account:
      return "it belongs to another account, in a sticky directory";
    case target_bar::none:
      break;
  }
  if (check.error != 0) return std::strerror(check.error);
  switch (check.kind) {
    case target_kind::fifo:
      return "it is a FIFO, not a regular file";
    case target_kind::socket:
      return "it is a socket, not a regular file";
    case target_kind::device:
      return "it is a device, not a regular file";
    default:
      return "not a regular file";
  }
}

status run_files::claim_directory() {
  catch_interrupts();
  int error = 0;
  switch (lock_.acquire(error)) {
    case directory_lock::state::busy:
    {
      // Never a run beside the holder, whoever it is.
      std::vector<std::string> lines = {"vtcollect: another vtcollect run is working in " + here()};
      if (const char* who = directory_lock::holders(); who != nullptr) {
        lines.push_back(std::string("  (") + who + ")");
      }
      return status::error(exit_status::file_error, std::move(lines));
    }
    case directory_lock::state::unavailable:
      // Never a run without the lock: two at once would mix their files.
      return status::error(exit_status::file_error,
                           {"vtcollect: cannot lock " + here() + " against other runs: " +
                            std::strerror(error)});
    case directory_lock::state::held:
      break;
  }
  // A directory where no file can be created must be said now, not after
  // every answer.
  if (const int e = check_directory_writable(); e != 0) {
    lock_.release();
    return status::error(exit_status::file_error, {"vtcollect: cannot create files in " +
                                                   here() + ": " + std::strerror(e)});
  }
  claimed_ = true;
  return status::ok();
}

namespace {

// The recovery's steps (commit_record.h) that need no more than the record.

// Refused before the first question; a dry run only says it.
status refuse(bool claimed_run, std::vector<std::string>& told, std::vector<std::string> lines) {
  if (!claimed_run) {
    told.insert(told.end(), lines.begin(), lines.end());
    return status::ok();
  }
  return status::error(exit_status::file_error, std::move(lines));
}

std::string cut_off(const std::string& what) {
  return "vtcollect: a run was cut off while it put its files in place; " + what;
}

// A record that is not whole ("damaged", or anything else at its name):
// what the run says, changing nothing.
std::vector<std::string> unread_record(const record_found& found) {
  using state = record_found::state;
  const std::string record = std::string(commit_record_name) + " in " + here();
  const std::string no_run = "  no run can put its files in place while it is there";
  switch (found.what) {
    case state::not_a_record:
      return {"vtcollect: " + record + " is " + found.why +
                  ", not the record of a commit of this account",
              no_run + ": remove it or give it another name"};
    case state::other_account:
      return {"vtcollect: " + record + " belongs to account " + found.why +
                  ", not to this run's account " + std::to_string(runner_account()),
              "  it may be the record of a commit of that account's run, cut off: only a "
              "run of that account can end it, and nothing it names is moved"};
    case state::unreadable:
      return {"vtcollect: cannot read " + record + ": " + found.why,
              "  it may be the record of a commit cut off; nothing it names is moved"};
    default:
      break;
  }
  std::vector<std::string> lines = {
      "vtcollect: " + record + " is damaged (" + found.why + ")",
      "  a run may have been cut off while it put its files in place; no name is changed, "
      "and the backups stay",
  };
  const std::vector<std::string> names = describe_names_here();
  if (!names.empty()) lines.push_back("  beside the run's files, as far as their identities tell:");
  lines.insert(lines.end(), names.begin(), names.end());
  lines.push_back("  keep under each name the file to keep (the earlier or the new one), "
                  "then remove " + std::string(commit_record_name));
  return lines;
}

// "any: a new file missing or not proven, a name that cannot be looked at":
// why, and which name holds what.
std::vector<std::string> stuck_commit(const recovery_plan& plan,
                                      const std::vector<commit_entry>& entries) {
  std::vector<std::string> lines = {cut_off("its commit can be neither finished nor undone")};
  for (const std::string& why : plan.reasons) lines.push_back("  " + why);
  const std::vector<std::string> mix = name_the_mix(entries, "that run");
  lines.insert(lines.end(), mix.begin(), mix.end());
  lines.push_back("  no name is changed; once each name holds the file to keep, remove " +
                  std::string(commit_record_name));
  return lines;
}

// "5, 6": every new file at its name; the backups and the record go.
status clear_cut_off_commit(const std::vector<commit_entry>& entries, bool claimed_run,
                            std::vector<std::string>& told) {
  told.push_back(std::string("vtcollect: ") + commit_record_name +
                 " was left by a run whose files were all in place; " +
                 (claimed_run ? "it is removed, with the backups it names"
                              : "the next run removes it, with the backups it names"));
  if (!claimed_run) return status::ok();
  // The names are on the disk before the record that would mend them goes.
  if (const int err = flush_directory(); err != 0) {
    return status::error(exit_status::names_not_flushed,
                         {"vtcollect: cannot flush the directory " + here() +
                              " to the disk: " + error_text(err),
                          "  the record and the backups stay; the next run removes them"});
  }
  const std::vector<std::string> left = remove_backups_and_record(entries);
  told.insert(told.end(), left.begin(), left.end());
  return status::ok();
}

}  // namespace

status run_files::settle_cut_off_commit(bool claimed_run, std::vector<std::string>& told) {
  record_found found = read_record();
  using state = record_found::state;
  if (found.what == state::none) return status::ok();
  if (!claimed_run) {
    // While another run holds the directory, the record is that run's.
    directory_lock probe;
    int error = 0;
    if (probe.acquire(error) == directory_lock::state::busy) return status::ok();
  }
  // What stands at the record's name and is not ended keeps every name as
  // it is: no leftover is named as one that a run removes.
  record_stands_ = found.what != state::whole;
  if (record_stands_) return refuse(claimed_run, told, unread_record(found));
  const std::vector<commit_entry>& entries = found.record.entries;
  for (const commit_entry& e : entries) {
    recorded_.push_back(e.temporary);
    recorded_.push_back(e.backup);
  }
  const recovery_plan plan = decide_recovery(found.record, seen_now(entries));
  switch (plan.what) {
    case recovery::clear:
      return clear_cut_off_commit(entries, claimed_run, told);
    case recovery::stuck:
      return refuse(claimed_run, told, stuck_commit(plan, entries));
    case recovery::finish:
    case recovery::undo:
      break;
  }
  const bool finish = plan.what == recovery::finish;
  if (!claimed_run) {
    told.push_back(cut_off(finish ? "the next run puts its files in place: "
                                  : "the next run puts the earlier files back: ") +
                   targets_of(entries));
    return status::ok();
  }
  interrupts_deferred deferred;
  std::vector<std::string> errors;
  if (finish) {
    errors = put_new_files(entries);
    if (errors.empty()) return finish_cut_off_commit(entries, told);
  }
  return undo_cut_off_commit(entries, std::move(errors), told);
}

status run_files::finish_cut_off_commit(const std::vector<commit_entry>& entries,
                                        std::vector<std::string>& told) {
  // "3-4": every temporary is at its target now.
  const std::string targets = targets_of(entries);
  recovered_ = "its files are now in place";
  mark_commit_ended();
  if (const int err = flush_directory(); err != 0) {
    // Every new file is at its name: never put the earlier ones back
    // for a flush; the record stays, and the next run removes it.
    return status::error(exit_status::names_not_flushed,
                         {cut_off("its files are now in place: " + targets),
                          "vtcollect: cannot flush the directory " + here() +
                              " to the disk: " + error_text(err),
                          "  the record and the backups stay; the next run removes them"});
  }
  told.push_back(cut_off("its files are now in place: " + targets));
  const std::vector<std::string> left = remove_backups_and_record(entries);
  told.insert(told.end(), left.begin(), left.end());
  return status::ok();
}

status run_files::undo_cut_off_commit(const std::vector<commit_entry>& entries,
                                      std::vector<std::string> errors,
                                      std::vector<std::string>& told) {
  // "undo", and a commit that could not be finished: the earlier files back.
  std::vector<std::string> undo_errors = put_back(entries);
  errors.insert(errors.end(), undo_errors.begin(), undo_errors.end());
  if (undo_errors.empty()) {
    if (const int err = flush_directory(); err == 0) {
      recovered_ = "the earlier files are back";
      mark_commit_ended();
      told.push_back(cut_off("the earlier files are back: " + targets_of(entries)));
      if (const int left = remove_file(commit_record_name); left != 0) {
        told.push_back(std::string("vtcollect: cannot remove ") + commit_record_name + ": " +
                       error_text(left) + "; the next run in this directory removes it");
      }
      return status::ok();
    } else {
      errors.push_back("vtcollect: cannot flush the directory " + here() + " to the disk: " +
                       error_text(err));
    }
  }
  // The record stays: the next run tries again.
  std::vector<std::string> lines = {cut_off("its commit could not be ended")};
  lines.insert(lines.end(), errors.begin(), errors.end());
  const std::vector<std::string> mix = name_the_mix(entries, "that run");
  lines.insert(lines.end(), mix.begin(), mix.end());
  return status::error(exit_status::file_error, std::move(lines));
}

std::vector<std::string> run_files::tell_leftovers(bool claimed_run) {
  std::vector<std::string> lines;
  const std::vector<std::string> names = leftovers_here();
  if (names.empty() || record_stands_) return lines;
  if (!claimed_run) {
    // Only looked at: while another run holds the directory, the
    // temporaries are that run's own.
    directory_lock probe;
    int error = 0;
    if (probe.acquire(error) == directory_lock::state::busy) return lines;
  }
  const std::uint32_t me = runner_account();
  for (const std::string& name : names) {
    // Named by the record of a cut-off commit, which the next run ends.
    if (std::find(recorded_.begin(), recorded_.end(), name) != recorded_.end()) continue;
    const file_facts at = facts_of(name);
    if (at.error != 0) {
      lines.push_back("vtcollect: " + name + " has the form of a temporary of a run, but " +
                      cannot_look(name, at.error));
      continue;
    }
    if (!at.present) continue;
    const bool regular = at.kind == file_facts::type::regular;
    if (!regular || at.owner != me) {
      // Perhaps no run's at all: a name another account chose.
      lines.push_back("vtcollect: " + name + " has the form of a temporary of a run, but " +
                      (regular ? "belongs to another account" : "is not a regular file") +
                      "; it stays");
      continue;
    }
    lines.push_back("vtcollect: " + name +
                    " was left by a run that was cut off; a run that ends normally removes it");
    if (claimed_run) leftovers_.push_back({name, at.identity, at.born, at.changed});
  }
  return lines;
}

status run_files::create(const std::string& target, std::string& temporary, int& fd) {
  // Looked at, never opened: opening a FIFO would wait for a reader forever.
  const target_check check = check_target(target);
  if (!check.replaceable()) return cannot_create(target, refusal_reason(check));
  const unsigned mode = earlier_mode(target);
  int err = EEXIST, mode_error = 0;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temporary = temporary_name(target, run_made_characters());
    err = create_temporary(temporary, target, fd, mode_error);
  }
  if (err != 0) return cannot_create(target, error_text(err));
  if (mode_error != 0) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", mode);
    mode_notes_.push_back({temporary, "vtcollect: " + target + ": the permission bits " + octal +
                                          " of the earlier file could not be given to the new "
                                          "one (" + error_text(mode_error) + "); chmod " + octal +
                                          " " + target + " gives them"});
  }
  return status::ok();
}

status run_files::finish(std::string temporary, std::string target) {
  // A file opened again replaces what it was given before.
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [&](const replacement& p) { return p.target == target; });
  if (same != pending_.end()) {
    discard(same->temporary);
    pending_.erase(same);
  }
  std::string note;
  auto noted = std::find_if(mode_notes_.begin(), mode_notes_.end(),
                            [&](const auto& n) { return n.first == temporary; });
  if (noted != mode_notes_.end()) {
    note = std::move(noted->second);
    mode_notes_.erase(noted);
  }
  pending_.push_back({std::move(temporary), std::move(target), std::move(note)});
  if (claimed_) return status::ok();
  const commit_outcome now = commit();
  return now.failures.empty() ? status::ok() : now.failures.front();
}

namespace {

// Step 1: each temporary's identity and owner, each target looked at again.
// The failures: one of them stops the whole commit before any name changes.
std::vector<status> identify_new_files(const std::vector<std::pair<std::string, std::string>>& files,
                                       std::vector<commit_entry>& entries,
                                       std::vector<bool>& earlier) {
  std::vector<status> failures;
  for (const auto& [from, target_name] : files) {
    const target_check check = check_target(target_name);
    const seen_file temporary = seen(from);
    const seen_file target = seen(target_name);
    commit_entry e;
    e.temporary = from;
    e.target = target_name;
    e.identity = temporary.regular ? temporary.identity : 0;
    e.born = temporary.born;
    e.owner = temporary.owner;
    entries.push_back(std::move(e));
    // Anything at the target is backed up: a symbolic link too (a dangling
    // one as well), which the new file replaces.
    earlier.push_back(target.present);
    const std::string left = "  " + target_name + " was left as it was before this run";
    if (target.error != 0) {
      failures.push_back(status::error(
          exit_status::file_error,
          {"vtcollect: cannot look at " + target_name + ": " + error_text(target.error), left}));
    } else if (entries.back().identity == 0) {
      // Without it, a commit cut off could not tell whether it was finished.
      failures.push_back(status::error(exit_status::file_error,
                                       {"vtcollect: cannot look at " + from, left}));
    } else if (!check.replaceable()) {
      failures.push_back(status::error(
          exit_status::file_error,
          {"vtcollect: cannot create " + target_name + ": " + refusal_reason(check), left}));
    }
  }
  return failures;
}

// Step 2: a second name for each earlier file. The lines of the failure;
// none when every earlier file is kept.
std::vector<std::string> keep_earlier_files(std::vector<commit_entry>& entries,
                                            const std::vector<bool>& earlier) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    commit_entry& e = entries[i];
    if (!earlier[i]) continue;
    const seen_file before = seen(e.target);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
      e.backup = temporary_name(e.target, run_made_characters());
      err = link_name(e.target, e.backup);
    }
    if (err != 0) {
      e.backup.clear();
      return {"vtcollect: cannot keep the earlier " + e.target +
              " while the files are put in place: " + error_text(err)};
    }
    // A second name of the file, or of the symbolic link, at the target.
    const seen_file kept = seen(e.backup);
    if (kept.error != 0 || before.error != 0 || !before.present ||
        !same_file(kept, before.identity, before.born)) {
      // The name made a moment ago goes again, whatever the look saw.
      std::vector<std::string> lines = {"vtcollect: cannot keep the earlier " + e.target +
                                        " while the files are put in place: it could not be "
                                        "looked at, or changed meanwhile"};
      if (const int left = remove_file(e.backup); left != 0) {
        lines.push_back("vtcollect: cannot remove " + e.backup + ": " + error_text(left));
      }
      e.backup.clear();
      return lines;
    }
    e.backup_identity = kept.identity;
    e.backup_born = kept.born;
  }
  return {};
}

// Step 3: the record, written whole under a name of its own, then published
// and the directory flushed. The lines of the failure (none when it stands);
// `draft_left`: the draft's name could not be removed once published.
std::vector<std::string> publish_record(const std::vector<commit_entry>& entries,
                                        std::string& draft, int& draft_left) {
  const std::string text = record_text(runner_account(), entries);
  int record = -1;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    draft = temporary_name(commit_record_name, run_made_characters());
    err = create_exclusive(draft, record);
  }
  if (err == 0) err = write_all(record, text.data(), text.size());
  if (err == 0) err = sync_file(record);
  if (record >= 0) {
    const int closed = close_descriptor(record);
    if (err == 0) err = closed;
  }
  bool published = false;
  if (err == 0) {
    err = publish_name(draft, commit_record_name, draft_left);
    published = err == 0;
  }
  if (err == 0) err = flush_directory();
  if (err == 0) return {};
  std::vector<std::string> lines = {std::string("vtcollect: cannot write the record of the "
                                                "commit, ") + commit_record_name + ": " +
                                    error_text(err)};
  if (record >= 0) {
    const std::string made = published ? std::string(commit_record_name) : draft;
    if (const int left = remove_file(made); left != 0) {
      lines.push_back("vtcollect: cannot remove " + made + ": " + error_text(left));
    }
    if (published && draft_left != 0) {
      lines.push_back("vtcollect: cannot remove " + draft + ": " + error_text(draft_left));
    }
  }
  return lines;
}

// Step 4: each temporary over its target; how many were renamed, and the
// error of the one that was not.
std::size_t rename_into_place(const std::vector<commit_entry>& entries, int& err) {
  std::size_t renamed = 0;
  for (; renamed < entries.size(); ++renamed) {
    err = rename_over(entries[renamed].temporary, entries[renamed].target);
    if (err != 0) break;
  }
  return renamed;
}

}  // namespace

commit_outcome run_files::commit() {
  commit_outcome outcome;
  if (pending_.empty()) return outcome;  // a dry run, or nothing written
  std::vector<std::pair<std::string, std::string>> files;
  for (const replacement& r : pending_) files.emplace_back(r.temporary, r.target);
  std::vector<commit_entry> entries;
  std::vector<bool> earlier;
  outcome.failures = identify_new_files(files, entries, earlier);
  if (!outcome.failures.empty()) {
    abandon();
    return outcome;
  }
  interrupts_deferred deferred;
  if (std::vector<std::string> lines = keep_earlier_files(entries, earlier); !lines.empty()) {
    return give_up(entries, std::move(lines));
  }
  std::string draft;
  int draft_left = 0;
  if (std::vector<std::string> lines = publish_record(entries, draft, draft_left);
      !lines.empty()) {
    return give_up(entries, std::move(lines));
  }
  if (draft_left != 0) {
    notes_.push_back("vtcollect: cannot remove " + draft + ": " + error_text(draft_left) +
                     "; a second name of the record, which the next run removes");
  }
  int err = 0;
  const std::size_t renamed = rename_into_place(entries, err);
  std::vector<std::string> mode_notes;
  for (const replacement& r : pending_) {
    if (!r.note.empty()) mode_notes.push_back(r.note);
  }
  pending_.clear();
  if (renamed < entries.size()) return undo_commit(entries, entries[renamed], err);
  outcome.changed = true;
  // Step 5.
  mark_files_in_place();
  const int flushed = flush_directory();
  notes_.insert(notes_.end(), mode_notes.begin(), mode_notes.end());
  if (flushed != 0) {
    // The renames may not be on the disk: the record and the backups stay,
    // so that after a power cut the next run can still end the commit.
    outcome.failures.push_back(flush_failure(flushed));
    return outcome;
  }
  // Step 6.
  const std::vector<std::string> left = remove_backups_and_record(entries);
  notes_.insert(notes_.end(), left.begin(), left.end());
  remove_leftovers();
  return outcome;
}

commit_outcome run_files::give_up(const std::vector<commit_entry>& entries,
                                  std::vector<std::string> lines) {
  // Nothing renamed yet: the temporaries and backups go, the directory is
  // as it was.
  for (const commit_entry& e : entries) {
    if (e.backup.empty()) continue;
    if (std::string why = remove_proven(e.backup, e.backup_identity, e.backup_born);
        !why.empty()) {
      lines.push_back("vtcollect: " + why + "; it is a second name of the earlier " + e.target);
    }
  }
  abandon();
  commit_outcome outcome;
  outcome.failures.push_back(status::error(exit_status::file_error, std::move(lines)));
  return outcome;
}

commit_outcome run_files::undo_commit(const std::vector<commit_entry>& entries,
                                      const commit_entry& failed, int err) {
  commit_outcome outcome;
  std::vector<std::string> lines = {"vtcollect: cannot rename " + failed.temporary + " to " +
                                    failed.target + ": " + error_text(err)};
  // Should this run end before the record goes, the next one undoes it.
  const int marked = append_to_file(commit_record_name, undo_mark, sizeof undo_mark - 1);
  std::vector<std::string> errors = put_back(entries);
  if (errors.empty() && flush_directory() == 0) {
    if (const int left = remove_file(commit_record_name); left != 0) {
      notes_.push_back(std::string("vtcollect: cannot remove ") + commit_record_name + ": " +
                       error_text(left) + "; the next run in this directory removes it");
    }
    lines.push_back("  every file was put back as it was before this run");
  } else {
    outcome.changed = true;
    lines.insert(lines.end(), errors.begin(), errors.end());
    const std::vector<std::string> mix = name_the_mix(entries, "this run");
    lines.insert(lines.end(), mix.begin(), mix.end());
    lines.push_back(marked == 0 ? "  the next run puts the earlier files back"
                                : "  the next run puts the earlier files back, or finishes "
                                  "the commit when every new file is still there");
  }
  outcome.failures.push_back(status::error(exit_status::file_error, std::move(lines)));
  return outcome;
}

void run_files::remove_leftovers() {
  // The run's own set is in place: what a cut-off run left can go, each
  // name only while it is the file that was looked at.
  for (const leftover& l : leftovers_) {
    // A file made at the name meanwhile may have been given the same
    // number: its birth tells. Where none is kept, its last change does (a
    // backup left that shares its number with the file at its target
    // changes as this commit links that file: it stays for the next run).
    const file_facts at = facts_of(l.name);
    std::string why;
    if (at.error != 0) {
      why = cannot_look(l.name, at.error);
    } else if (!at.present) {
      continue;
    } else if (at.kind != file_facts::type::regular || at.identity != l.identity ||
               at.born != l.born || (l.born == 0 && at.changed != l.changed)) {
      why = l.name + " is no longer the file that a run cut off left; it stays";
    } else if (const int err = remove_file(l.name); err != 0) {
      why = "cannot remove " + l.name + ": " + error_text(err) +
            "; it was left by a run that was cut off";
    }
    if (!why.empty()) notes_.push_back("vtcollect: " + why);
  }
  leftovers_.clear();
}

void run_files::discard(const std::string& temporary) noexcept {
  if (const int err = discard_temporary(temporary); err != 0) {
    try {
      notes_.push_back("vtcollect: cannot remove " + temporary + ": " + error_text(err) +
                       "; the next run removes it");
    } catch (...) {
      // Out of memory: the next run names it.
    }
  }
}

void run_files::abandon() noexcept {
  for (const replacement& r : pending_) discard(r.temporary);
  pending_.clear();
}

}  // namespace vtcollect
