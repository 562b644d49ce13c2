#include "files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vtcollect {
namespace {

// A failed write leaves the file out altogether: no file ends inside a record.
status write_error(const std::string& name, int error) {
  return status::error(exit_status::file_error,
                       {"vtcollect: cannot write " + name + ": " + std::strerror(error),
                        "  " + name + " is incomplete and was not kept"});
}

}  // namespace

// ---- output_file

output_file::~output_file() {
  if (fd_ < 0) return;
  if (run_->claimed()) {
    // A run that ends without closing its files ends on an error.
    (void)close_descriptor(fd_);
    discard_temporary(temporary_);
    return;
  }
  try {
    // The records still in the buffer are kept; an error is no longer of use.
    (void)close();
  } catch (...) {
    discard_temporary(temporary_);
  }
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
  RETURN_IF_ERROR(run_->create(name_, temporary_, fd_));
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
  // On the disk before it can take its name; a failure that the system
  // reports only now (a delayed allocation, a quota) must not be lost.
  const int closing = error_ == 0 ? sync_and_close(fd_) : close_descriptor(fd_);
  fd_ = -1;
  if (error_ == 0) error_ = closing;
  if (error_ != 0) {
    discard_temporary(temporary_);
    return error_status();
  }
  return run_->finish(temporary_, name_);
}

}  // namespace vtcollect
