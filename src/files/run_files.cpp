#include "files/run_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The names in the current directory that have the form of a temporary.
std::vector<std::string> temporaries_here() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_temporary_name(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One name of a commit: the temporary that goes to the target, the backup
// of the earlier file ("" when there was none), and the identity of the new
// file, which tells whether the target already holds it.
struct commit_entry {
  std::string temporary;
  std::string target;
  std::string backup;
  std::uint64_t identity = 0;
};

std::string targets_of(const std::vector<commit_entry>& entries) {
  std::string names;
  for (const commit_entry& e : entries) names += (names.empty() ? "" : " ") + e.target;
  return names;
}

// The record's lines: a header, one line per name, "end"; a commit being
// undone adds "undo". Names of the program's files hold no blank.
std::string record_text(const std::vector<commit_entry>& entries) {
  std::string text = "vtcollect commit\n";
  for (const commit_entry& e : entries) {
    text += std::to_string(e.identity) + " " + e.temporary + " " + e.target + " " +
            (e.backup.empty() ? "-" : e.backup) + "\n";
  }
  return text + "end\n";
}

// A name that the record may hold for `target`: the target's own temporary
// form, nothing elsewhere.
bool belongs_to(const std::string& name, const std::string& target) {
  return name.size() == target.size() + 17 && name.starts_with(target + ".vtcollect-") &&
         is_temporary_name(name);
}

bool plain_name(const std::string& name) {
  return !name.empty() && name[0] != '.' &&
         name.find_first_of("/\\:") == std::string::npos;
}

// What a record in the directory holds.
struct commit_record {
  enum class state { none, incomplete, foreign, finish, undo } what = state::none;
  std::vector<commit_entry> entries;
};

// Reads the record: "foreign" when it, or a name it holds, is not the
// runner's own (a record planted in a shared directory moves nothing);
// "incomplete" when it was cut off as it was written, before any rename.
commit_record read_record() {
  commit_record r;
  if (file_identity(commit_record_name) == 0) return r;
  if (!owned_by_runner(commit_record_name)) {
    r.what = commit_record::state::foreign;
    return r;
  }
  r.what = commit_record::state::incomplete;
  std::ifstream in(commit_record_name, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != "vtcollect commit") return r;
  std::vector<commit_entry> entries;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    std::istringstream fields(line);
    commit_entry e;
    std::string backup, extra;
    if (!(fields >> e.identity >> e.temporary >> e.target >> backup) || (fields >> extra) ||
        !plain_name(e.target) || !belongs_to(e.temporary, e.target) ||
        (backup != "-" && !belongs_to(backup, e.target))) {
      return r;
    }
    if (backup != "-") e.backup = backup;
    for (const std::string* name : {&e.temporary, &e.backup}) {
      if (!name->empty() && file_identity(*name) != 0 && !owned_by_runner(*name)) {
        r.what = commit_record::state::foreign;
        return r;
      }
    }
    entries.push_back(std::move(e));
  }
  if (!ended || entries.empty()) return r;
  r.what = std::getline(in, line) && line == "undo" ? commit_record::state::undo
                                                      : commit_record::state::finish;
  r.entries = std::move(entries);
  return r;
}

// Whether every new file is there, at its temporary or already at its
// target: then the commit can be finished.
bool can_finish(const std::vector<commit_entry>& entries) {
  return std::all_of(entries.begin(), entries.end(), [](const commit_entry& e) {
    const std::uint64_t at_temporary = file_identity(e.temporary);
    return at_temporary != 0 ? at_temporary == e.identity : file_identity(e.target) == e.identity;
  });
}

// Renames every temporary still there over its target; the errors, as lines.
std::vector<std::string> put_new_files(const std::vector<commit_entry>& entries) {
  std::vector<std::string> errors;
  for (const commit_entry& e : entries) {
    if (file_identity(e.temporary) == 0) continue;
    if (const int err = rename_over(e.temporary, e.target); err != 0) {
      errors.push_back("vtcollect: cannot rename " + e.temporary + " to " + e.target + ": " +
                       std::strerror(err));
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
    int err = 0;
    if (!e.backup.empty()) {
      // A target that still is the backup's file needs no rename.
      const std::uint64_t kept = file_identity(e.backup);
      if (kept != 0 && kept != file_identity(e.target)) err = rename_over(e.backup, e.target);
    } else if (file_identity(e.temporary) == 0 && file_identity(e.target) == e.identity) {
      err = remove_file(e.target);
    }
    if (err != 0) {
      errors.push_back("vtcollect: cannot put back the earlier " + e.target + ": " +
                       std::strerror(err));
      continue;
    }
    discard_temporary(e.temporary);
    if (!e.backup.empty()) (void)remove_file(e.backup);
  }
  return errors;
}

// Which names hold a new file and which the earlier one: for a commit that
// could be neither finished nor undone.
std::vector<std::string> name_the_mix(const std::vector<commit_entry>& entries, const char* whose) {
  std::string fresh, earlier;
  for (const commit_entry& e : entries) {
    std::string& list = file_identity(e.target) == e.identity ? fresh : earlier;
    list += " " + e.target;
  }
  std::vector<std::string> lines;
  if (!fresh.empty()) lines.push_back(std::string("  new files of ") + whose + ":" + fresh);
  if (!earlier.empty()) lines.push_back(std::string("  files as before ") + whose + ":" + earlier);
  return lines;
}

// The backups and the record go once the names they kept are settled.
void remove_backups_and_record(const std::vector<commit_entry>& entries) {
  for (const commit_entry& e : entries) {
    if (!e.backup.empty()) (void)remove_file(e.backup);
  }
  (void)remove_file(commit_record_name);
}

status flush_failure(int err) {
  return status::error(
      exit_status::names_not_flushed,
      {"vtcollect: cannot flush the directory " + here() + " to the disk: " + std::strerror(err),
       "  the files of the run are in place, but a power cut could still lose their new names"});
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

bool is_temporary_name(const std::string& name) {
  static constexpr std::string_view mark = ".vtcollect-";
  const std::size_t at = name.rfind(mark);
  if (at == std::string::npos || at == 0) return false;
  const std::string_view tail = std::string_view(name).substr(at + mark.size());
  return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

status run_files::claim_directory() {
  catch_interrupts();
  int error = 0;
  switch (lock_.acquire(error)) {
    case directory_lock::state::busy:
      return status::error(exit_status::file_error,
                           {"vtcollect: another vtcollect run is working in " + here()});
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

status run_files::settle_cut_off_commit(bool claimed_run, std::vector<std::string>& told) {
  const commit_record record = read_record();
  using state = commit_record::state;
  if (record.what == state::none) return status::ok();
  if (!claimed_run) {
    // While another run holds the directory, the record is that run's.
    directory_lock probe;
    int error = 0;
    if (probe.acquire(error) == directory_lock::state::busy) return status::ok();
  }
  const std::string cut_off = "vtcollect: a run was cut off while it put its files in place; ";
  switch (record.what) {
    case state::none:
      return status::ok();
    case state::foreign:
      told.push_back(std::string("vtcollect: ") + commit_record_name +
                     " belongs to another account; it stays, and nothing it names is moved");
      return status::ok();
    case state::incomplete:
      // Cut off as the record was written: no name had changed yet. Its
      // temporaries are named as leftovers.
      if (claimed_run) (void)remove_file(commit_record_name);
      return status::ok();
    case state::finish:
    case state::undo:
      break;
  }
  for (const commit_entry& e : record.entries) {
    recorded_.push_back(e.temporary);
    recorded_.push_back(e.backup);
  }
  const std::string targets = targets_of(record.entries);
  const bool finish = record.what == state::finish && can_finish(record.entries);
  // Every new file already at its name: the run was cut off (or could not
  // remove its record) after its last rename; only the record and backups
  // are left to go.
  const bool done = finish && std::all_of(record.entries.begin(), record.entries.end(),
                                          [](const commit_entry& e) {
                                            return file_identity(e.temporary) == 0;
                                          });
  if (done) {
    told.push_back(std::string("vtcollect: ") + commit_record_name +
                   " was left by a run whose files were all in place; " +
                   (claimed_run ? "it is removed, with the backups it names"
                                : "the next run removes it, with the backups it names"));
    // The names are on the disk before the record that would mend them goes.
    if (claimed_run && flush_directory() == 0) remove_backups_and_record(record.entries);
    return status::ok();
  }
  if (!claimed_run) {
    told.push_back(cut_off + (finish ? "the next run puts its files in place: "
                                     : "the next run puts the earlier files back: ") +
                   targets);
    return status::ok();
  }
  interrupts_deferred deferred;
  std::vector<std::string> errors;
  if (finish) {
    errors = put_new_files(record.entries);
    if (errors.empty()) {
      if (const int err = flush_directory(); err != 0) {
        errors.push_back("vtcollect: cannot flush the directory " + here() + " to the disk: " +
                         std::strerror(err));
      } else {
        remove_backups_and_record(record.entries);
        told.push_back(cut_off + "its files are now in place: " + targets);
        return status::ok();
      }
    }
  }
  std::vector<std::string> undo_errors = put_back(record.entries);
  errors.insert(errors.end(), undo_errors.begin(), undo_errors.end());
  if (undo_errors.empty()) {
    if (const int err = flush_directory(); err == 0) {
      (void)remove_file(commit_record_name);
      told.push_back(cut_off + "the earlier files are back: " + targets);
      return status::ok();
    } else {
      errors.push_back("vtcollect: cannot flush the directory " + here() + " to the disk: " +
                       std::strerror(err));
    }
  }
  // The record stays: the next run tries again.
  std::vector<std::string> lines = {cut_off + "its commit could not be ended"};
  lines.insert(lines.end(), errors.begin(), errors.end());
  const std::vector<std::string> mix = name_the_mix(record.entries, "that run");
  lines.insert(lines.end(), mix.begin(), mix.end());
  return status::error(exit_status::file_error, std::move(lines));
}

std::vector<std::string> run_files::tell_leftovers(bool claimed_run) {
  std::vector<std::string> lines;
  const std::vector<std::string> names = temporaries_here();
  if (names.empty()) return lines;
  if (!claimed_run) {
    // Only looked at: while another run holds the directory, the
    // temporaries are that run's own.
    directory_lock probe;
    int error = 0;
    if (probe.acquire(error) == directory_lock::state::busy) return lines;
  }
  for (const std::string& name : names) {
    // Named by the record of a cut-off commit, which the next run ends.
    if (std::find(recorded_.begin(), recorded_.end(), name) != recorded_.end()) continue;
    const std::string left = "vtcollect: " + name + " was left by a run that was cut off";
    if (!owned_by_runner(name)) {
      // Perhaps no run's at all: a name another account chose.
      lines.push_back("vtcollect: " + name + " has the form of a temporary of a run, but belongs "
                      "to another account; it stays");
      continue;
    }
    lines.push_back(left + "; a run that ends normally removes it");
    if (claimed_run) leftovers_.push_back(name);
  }
  return lines;
}

status run_files::create(const std::string& target, std::string& temporary, int& fd) {
  // Looked at, never opened: opening a FIFO would wait for a reader forever.
  const target_check check = check_target(target);
  if (!check.replaceable()) return cannot_create(target, refusal_reason(check));
  if (const int e = create_temporary(target, temporary, fd); e != 0) {
    return cannot_create(target, std::strerror(e));
  }
  return status::ok();
}

status run_files::finish(std::string temporary, std::string target) {
  // A file opened again replaces what it was given before.
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [&](const replacement& p) { return p.target == target; });
  if (same != pending_.end()) {
    discard_temporary(same->temporary);
    pending_.erase(same);
  }
  pending_.push_back({std::move(temporary), std::move(target)});
  if (claimed_) return status::ok();
  const commit_outcome now = commit();
  return now.failures.empty() ? status::ok() : now.failures.front();
}

commit_outcome run_files::commit() {
  commit_outcome outcome;
  if (pending_.empty()) return outcome;  // a dry run, or nothing written
  // What came into a target's place since its file was opened stops the
  // whole commit, before any name changes.
  std::vector<commit_entry> entries;
  std::vector<bool> earlier;  // whether a file stands at the target, to back up
  for (const replacement& r : pending_) {
    const target_check check = check_target(r.target);
    entries.push_back({r.temporary, r.target, "", file_identity(r.temporary)});
    earlier.push_back(check.kind != target_kind::absent);
    if (entries.back().identity == 0) {
      // Without it, a commit cut off could not tell whether it was finished.
      outcome.failures.push_back(status::error(
          exit_status::file_error, {"vtcollect: cannot look at " + r.temporary,
                                    "  " + r.target + " was left as it was before this run"}));
      continue;
    }
    if (check.replaceable()) continue;
    outcome.failures.push_back(status::error(
        exit_status::file_error, {"vtcollect: cannot create " + r.target + ": " +
                                      refusal_reason(check),
                                  "  " + r.target + " was left as it was before this run"}));
  }
  if (!outcome.failures.empty()) {
    abandon();
    return outcome;
  }
  interrupts_deferred deferred;
  // Nothing renamed yet: the temporaries and backups go, the directory is
  // as it was.
  auto give_up = [&](std::vector<std::string> lines) {
    for (const commit_entry& e : entries) {
      if (!e.backup.empty()) (void)remove_file(e.backup);
    }
    abandon();
    outcome.failures.push_back(status::error(exit_status::file_error, std::move(lines)));
    return outcome;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    commit_entry& e = entries[i];
    if (!earlier[i]) continue;
    if (const int err = link_backup(e.target, e.backup); err != 0) {
      e.backup.clear();
      return give_up({"vtcollect: cannot keep the earlier " + e.target +
                      " while the files are put in place: " + std::strerror(err)});
    }
  }
  int record = -1;
  const std::string text = record_text(entries);
  int err = create_exclusive(commit_record_name, record);
  if (err == 0) err = write_all(record, text.data(), text.size());
  if (err == 0) err = sync_file(record);
  if (err == 0) err = flush_directory();
  if (err != 0) {
    if (record >= 0) {
      (void)close_descriptor(record);
      (void)remove_file(commit_record_name);
    }
    return give_up({std::string("vtcollect: cannot write the record of the commit, ") +
                    commit_record_name + ": " + std::strerror(err)});
  }

  std::size_t renamed = 0;
  for (; renamed < entries.size(); ++renamed) {
    err = rename_over(entries[renamed].temporary, entries[renamed].target);
    if (err != 0) break;
  }
  pending_.clear();
  if (renamed < entries.size()) {
    const commit_entry& failed = entries[renamed];
    std::vector<std::string> lines = {"vtcollect: cannot rename " + failed.temporary + " to " +
                                      failed.target + ": " + std::strerror(err)};
    // Should this run end before the record goes, the next one undoes it.
    static constexpr char undo[] = "undo\n";
    if (write_all(record, undo, sizeof undo - 1) == 0) (void)sync_file(record);
    (void)close_descriptor(record);
    std::vector<std::string> errors = put_back(entries);
    if (errors.empty() && flush_directory() == 0) {
      (void)remove_file(commit_record_name);
      lines.push_back("  every file was put back as it was before this run");
    } else {
      outcome.changed = true;
      lines.insert(lines.end(), errors.begin(), errors.end());
      const std::vector<std::string> mix = name_the_mix(entries, "this run");
      lines.insert(lines.end(), mix.begin(), mix.end());
      lines.push_back("  the next run puts the earlier files back");
    }
    outcome.failures.push_back(status::error(exit_status::file_error, std::move(lines)));
    return outcome;
  }
  (void)close_descriptor(record);
  outcome.changed = true;
  mark_files_in_place();
  const int flushed = flush_directory();
  remove_backups_and_record(entries);
  // The run's own set is in place: what a cut-off run left can go.
  for (const std::string& name : leftovers_) (void)remove_file(name);
  leftovers_.clear();
  if (flushed != 0) outcome.failures.push_back(flush_failure(flushed));
  return outcome;
}

void run_files::abandon() noexcept {
  for (const replacement& r : pending_) discard_temporary(r.temporary);
  pending_.clear();
}

}  // namespace vtcollect
