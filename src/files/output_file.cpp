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

// ---- record_block

void record_block::add(std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) bytes_ += field;
  bytes_ += record_end;
  ++records_;
}

record_block::slot record_block::add(std::string_view before, std::size_t width,
                                     std::string_view after) {
  bytes_ += before;
  const slot s{bytes_.size(), width};
  bytes_.append(width, ' ');
  bytes_ += after;
  bytes_ += record_end;
  ++records_;
  return s;
}

void record_block::fill(slot s, std::string_view chars) {
  // Never beyond the slot: the records after it keep their places.
  const std::size_t n = std::min(chars.size(), s.width);
  std::memcpy(bytes_.data() + s.at, chars.data(), n);
}

// ---- output_file

output_file::~output_file() {
  if (fd_ < 0) return;
  if (run_->claimed()) {
    // A run that ends without closing its files ends on an error.
    (void)close_descriptor(fd_);
    run_->discard(temporary_);
    return;
  }
  try {
    // The records still in the buffer are kept; an error is no longer of use.
    (void)close();
  } catch (...) {
    run_->discard(temporary_);
  }
}

status output_file::open(std::string name) {
  RETURN_IF_ERROR(close());  // a file opened again keeps what it was given
  name_ = std::move(name);
  opened_ = true;
  records_ = 0;
  bytes_ = 0;
  compared_ = 0;
  parted_at_.reset();
  kept_.clear();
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

void output_file::append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      write_out(buffer_.data(), used_);
      used_ = 0;
    }
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void output_file::compare_with(std::string_view expected, std::function<void()> on_parting) {
  counting_ = true;
  comparing_ = true;
  expected_ = expected;
  on_parting_ = std::move(on_parting);
}

void output_file::compare(std::string_view bytes) {
  if (!comparing_) return;
  const std::uint64_t at = compared_;
  compared_ += bytes.size();
  if (parted_at_) {
    kept_.append(bytes.substr(0, kept_limit - std::min(kept_limit, kept_.size())));
    return;
  }
  const std::string_view rest = expected_.substr(std::min<std::uint64_t>(at, expected_.size()));
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(bytes.begin(), bytes.end(), rest.begin(), rest.end()).first - bytes.begin());
  if (same == bytes.size()) return;
  parted_at_ = at + same;
  // What came before the parting is what was expected: the record where
  // they part starts after the last line end before it.
  const std::size_t record_at =
      *parted_at_ == 0 ? 0 : expected_.rfind('\n', *parted_at_ - 1) + 1;  // npos + 1 is 0
  kept_.assign(expected_.substr(record_at, *parted_at_ - record_at));
  kept_.append(bytes.substr(same, kept_limit - std::min(kept_limit, kept_.size())));
  if (on_parting_) on_parting_();
}

void output_file::write_record(std::string_view record) {
  if (!is_open()) return;
  ++records_;
  bytes_ += record.size() + record_end.size();
  if (counting_) {
    compare(record);
    compare(record_end);
    return;
  }
  append(record);
  append(record_end);
}

void output_file::write_record(std::initializer_list<std::string_view> fields) {
  if (!is_open()) return;
  std::size_t size = record_end.size();
  for (std::string_view field : fields) size += field.size();
  ++records_;
  bytes_ += size;
  if (counting_) {
    for (std::string_view field : fields) compare(field);
    compare(record_end);
    return;
  }
  if (buffer_.size() - used_ >= size) {  // the common case: room for it all
    char* at = buffer_.data() + used_;
    for (std::string_view field : fields) {
      std::memcpy(at, field.data(), field.size());
      at += field.size();
    }
    std::memcpy(at, record_end.data(), record_end.size());
    used_ += size;
    return;
  }
  for (std::string_view field : fields) append(field);
  append(record_end);
}

void output_file::write_records(const record_block& block) {
  if (!is_open()) return;
  records_ += block.records();
  bytes_ += block.bytes().size();
  if (counting_) {
    compare(block.bytes());
    return;
  }
  append(block.bytes());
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
    run_->discard(temporary_);
    return error_status();
  }
  return run_->finish(temporary_, name_);
}

}  // namespace vtcollect
