#include "text_io/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vtcollect {
namespace {

status file_error(std::string_view verb, const std::string& name, int error) {
  return status::error(exit_status::file_error,
                       {"vtcollect: cannot " + std::string(verb) + " " + name + ": " +
                        std::strerror(error)});
}

}  // namespace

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
  errno = 0;
  // Binary mode: the records carry their own CR LF on every platform.
  file_ = std::fopen(name_.c_str(), "wb");
  if (file_ == nullptr) return file_error("create", name_, errno != 0 ? errno : EIO);
  // The buffer of this class is the only one: each write-out is one write.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  error_ = 0;
  used_ = 0;
  return status::ok();
}

void output_file::write_out(const char* data, std::size_t size) {
  if (size == 0 || error_ != 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) error_ = errno != 0 ? errno : EIO;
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
  return error_ == 0 ? status::ok() : file_error("write", name_, error_);
}

status output_file::flush() {
  if (file_ == nullptr) return status::ok();
  write_out(buffer_.data(), used_);
  used_ = 0;
  return error_status();
}

status output_file::close() {
  counted_open_ = false;
  if (file_ == nullptr) return status::ok();
  write_out(buffer_.data(), used_);
  used_ = 0;
  errno = 0;
  // A failure that the system reports only at close must not be lost.
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  return error_status();
}

}  // namespace vtcollect
