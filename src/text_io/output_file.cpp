#include "text_io/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vtcollect {
namespace {

status file_error(std::string_view verb, const std::string& name, int error) {
  return status::error(exit_status::file_error,
                       {"vtcollect: cannot " + std::string(verb) + " " + name + ": " +
                        std::strerror(error)});
}

// A failed write leaves the file out altogether: no file ends inside a record.
status write_error(const std::string& name, int error) {
  return status::error(exit_status::file_error,
                       {"vtcollect: cannot write " + name + ": " + std::strerror(error),
                        "  " + name + " is incomplete and was not kept"});
}

status not_a_file(const std::string& name, target_kind kind) {
  const char* what = kind == target_kind::fifo     ? "it is a FIFO, "
                     : kind == target_kind::socket ? "it is a socket, "
                     : kind == target_kind::device ? "it is a device, "
                                                   : "";
  return status::error(exit_status::file_error, {"vtcollect: cannot create " + name + ": " +
                                                 what + "not a regular file"});
}

// The target is left as before when it could not be replaced or removed.
status commit_error(const replacement& r) {
  const std::string first =
      r.temporary.empty()
          ? "vtcollect: cannot remove " + r.target + ": " + std::strerror(r.error)
          : "vtcollect: cannot rename " + r.temporary + " to " + r.target + ": " +
                std::strerror(r.error);
  return status::error(exit_status::file_error,
                       {first, "  " + r.target + " was left as it was before this run"});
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

}  // namespace

std::string temporary_name(std::string_view target) {
  return std::string(target) + ".vtcollect-tmp";
}

// ---- run_files

run_files::~run_files() {
  for (const replacement& r : pending_) {
    if (!r.temporary.empty()) discard_temporary(r.temporary);
  }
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
  const std::string probe = temporary_name("vtcollect-probe");
  int fd = -1;
  if (const int e = create_temporary(probe, "", fd); e != 0) {
    lock_.release();
    return status::error(exit_status::file_error, {"vtcollect: cannot create files in " +
                                                   here() + ": " + std::strerror(e)});
  }
  (void)close_descriptor(fd);
  discard_temporary(probe);
  claimed_ = true;
  return status::ok();
}

status run_files::finish(std::string temporary, std::string target) {
  replacement r{std::move(temporary), std::move(target)};
  if (!claimed_) {
    r.error = r.temporary.empty() ? remove_file(r.target) : put_in_place(r.temporary, r.target);
    return r.error == 0 ? status::ok() : commit_error(r);
  }
  // A file opened again replaces what it was given before.
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [&](const replacement& p) { return p.target == r.target; });
  if (same != pending_.end()) pending_.erase(same);
  pending_.push_back(std::move(r));
  return status::ok();
}

std::vector<status> run_files::commit() {
  std::vector<status> failures;
  if (pending_.empty()) return failures;
  commit_replacements(pending_);
  for (const replacement& r : pending_) {
    if (r.error != 0) failures.push_back(commit_error(r));
  }
  pending_.clear();
  return failures;
}

// ---- output_file

output_file::~output_file() {
  // The records still in the buffer are kept; an error is no longer of use.
  (void)close();
}

status output_file::open(std::string name) {
  RETURN_IF_ERROR(close());  // a file opened again keeps what it was given
  name_ = std::move(name);
  opened_ = true;
  records_ = 0;
  bytes_ = 0;
  if (counting_) {
    counted_open_ = true;
    return status::ok();
  }
  temporary_ = temporary_name(name_);
  // Looked at, never opened: opening a FIFO would wait for a reader forever.
  target_kind kind = target_kind::absent;
  if (const int e = inspect_target(name_, kind); e != 0) return file_error("create", name_, e);
  if (kind != target_kind::absent && kind != target_kind::regular) return not_a_file(name_, kind);
  if (const int e = create_temporary(temporary_, name_, fd_); e != 0) {
    return file_error("create", name_, e);
  }
  error_ = 0;
  used_ = 0;
  return status::ok();
}

void output_file::write_out(const char* data, std::size_t size) {
  if (size == 0 || error_ != 0) return;
  // The buffer of this class is the only one: each write-out is one write.
  error_ = write_all(fd_, data, size);
}

void output_file::write_record(std::string_view record) {
  if (!is_open()) return;
  ++records_;
  bytes_ += record.size() + 2;
  if (counting_) return;
  static constexpr std::string_view crlf = "\r\n";
  for (std::string_view part : {record, crlf}) {
    while (!part.empty()) {
      if (used_ == buffer_.size()) {
        write_out(buffer_.data(), used_);
        used_ = 0;
      }
      const std::size_t n = std::min(part.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, part.data(), n);
      used_ += n;
      part.remove_prefix(n);
    }
  }
}

status output_file::error_status() const {
  return error_ == 0 ? status::ok() : write_error(name_, error_);
}

status output_file::flush() {
  if (fd_ < 0) return status::ok();
  write_out(buffer_.data(), used_);
  used_ = 0;
  return error_status();
}

status output_file::close() {
  counted_open_ = false;
  if (fd_ < 0) return status::ok();
  write_out(buffer_.data(), used_);
  used_ = 0;
  // A failure that the system reports only at close must not be lost.
  const int closing = close_descriptor(fd_);
  fd_ = -1;
  if (error_ == 0) error_ = closing;
  if (error_ != 0) {
    discard_temporary(temporary_);
    // The run had begun to replace the target: an older file must not pass
    // for this run's. The write error is the news; the commit of a run
    // reports a target that could not be removed.
    if (run_ != nullptr) {
      (void)run_->finish("", name_);
    } else {
      (void)remove_file(name_);
    }
    return error_status();
  }
  if (run_ != nullptr) return run_->finish(temporary_, name_);
  const replacement r{temporary_, name_, put_in_place(temporary_, name_)};
  return r.error == 0 ? status::ok() : commit_error(r);
}

}  // namespace vtcollect
