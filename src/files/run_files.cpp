#include "files/run_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace vtcollect {
namespace {

status cannot_create(const std::string& name, const std::string& reason) {
  return status::error(exit_status::file_error, {"vtcollect: cannot create " + name + ": " + reason});
}

// The target is left as before when it could not be replaced.
status commit_error(const replacement& r) {
  return status::error(exit_status::file_error,
                       {"vtcollect: cannot rename " + r.temporary + " to " + r.target + ": " +
                            std::strerror(r.error),
                        "  " + r.target + " was left as it was before this run"});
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

}  // namespace

target_check check_target(const std::string& name) {
  target_check c;
  c.error = inspect_target(name, c.kind);
  return c;
}

std::string refusal_reason(const target_check& check) {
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
  if (tail == "tmp") return true;
  return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

status run_files::claim_directory() {
  catch_interrupts();
  int error = 0;
  if (lock_.acquire(error) == directory_lock::state::busy) {
    return status::error(exit_status::file_error,
                         {"vtcollect: another vtcollect run is working in " + here()});
  }
  // A file system that cannot lock does not stop the run. A directory where
  // no file can be created must be said now, not after every answer.
  if (const int e = check_directory_writable(); e != 0) {
    lock_.release();
    return status::error(exit_status::file_error, {"vtcollect: cannot create files in " +
                                                   here() + ": " + std::strerror(e)});
  }
  claimed_ = true;
  return status::ok();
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
    const std::string left = "vtcollect: " + name + " was left by a run that was cut off";
    if (!owned_by_runner(name)) {
      lines.push_back(left + "; it belongs to another account and stays");
      continue;
    }
    lines.push_back(left + "; a run that ends normally removes it");
    if (claimed_run) leftovers_.push_back(name);
  }
  lines.push_back("vtcollect: the files in " + here() + " may come from two runs");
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
  // What came into a target's place since its file was opened stops the
  // whole commit, before any name changes.
  for (const replacement& r : pending_) {
    const target_check check = check_target(r.target);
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
  const std::size_t renamed = commit_replacements(pending_);
  outcome.changed = renamed > 0;
  if (renamed == pending_.size()) {
    // The run's own set is in place: what a cut-off run left can go.
    for (const std::string& name : leftovers_) (void)remove_file(name);
    leftovers_.clear();
  }
  if (renamed < pending_.size()) {
    // The target changed between the look and the rename: the files
    // renamed before it stay, and the run says which.
    status failed = commit_error(pending_[renamed]);
    std::vector<std::string> lines = failed.lines();
    if (renamed > 0) {
      std::string placed = "  already in place:";
      for (std::size_t i = 0; i < renamed; ++i) placed += " " + pending_[i].target;
      lines.push_back(placed);
    }
    outcome.failures.push_back(status::error(exit_status::file_error, std::move(lines)));
  }
  pending_.clear();
  return outcome;
}

void run_files::abandon() noexcept {
  for (const replacement& r : pending_) discard_temporary(r.temporary);
  pending_.clear();
}

}  // namespace vtcollect
