// An output file of records, each ended by CR LF, created in the current
// directory and replacing any file of that name. The records go to a
// temporary beside the target (NAME.vtcollect-XXXXXX), flushed to the disk
// and closed with the file; the temporary takes the target's name when the
// file is closed, or, for the files of a run that has claimed its directory,
// when the run ends normally and commits them all (run_files.h): the name
// never shows a file half written. Records collect in an 8192-byte buffer
// that is written out when full, on flush and on close; the first write
// error is kept and reported by flush() and close(). A file whose write
// failed is not kept: its temporary goes, and the target stays as it was.
// A file may instead only be counted (a dry run): then nothing touches the
// disk, and the counts tell what the file would have held; or compared as
// well, as it is written, with a file that a run wrote.
//
// A record is given whole, or as its fields, which go straight into the
// buffer; the records that recur at every temperature point are prepared
// once as a record_block. Writing allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "files/run_files.h"
#include "status/status.h"

namespace vtcollect {

// The end of every record.
inline constexpr std::string_view record_end = "\r\n";

// Records prepared once and written as many times as needed: each record
// ended by CR LF, with slots of fixed width that are filled in before each
// write (the temperature of the point in a block of scans).
class record_block {
 public:
  struct slot {
    std::size_t at = 0;
    std::size_t width = 0;
  };

  // Appends a record made of these fields.
  void add(std::initializer_list<std::string_view> fields);
  // Appends a record with a slot of `width` blanks between `before` and
  // `after`; what fill() puts there is written with it.
  slot add(std::string_view before, std::size_t width, std::string_view after);
  // Puts `chars` (of the slot's width exactly) into the slot.
  void fill(slot s, std::string_view chars);

  std::string_view bytes() const { return bytes_; }
  std::uint64_t records() const { return records_; }

 private:
  std::string bytes_;
  std::uint64_t records_ = 0;
};

class output_file {
 public:
  // The file is handed over to `run` when closed, which puts it in place.
  explicit output_file(run_files& run) : run_(&run) {}
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  // Closes without reporting (call close() to learn of errors); in a claimed
  // run, a file still open is not finished, and its temporary goes.
  ~output_file();

  // Creates `name`, or replaces an existing file of that name. A directory,
  // a FIFO, a socket or a device in its place is refused, and never opened.
  status open(std::string name);
  bool is_open() const { return fd_ >= 0 || counted_open_; }
  const std::string& name() const { return name_; }

  // From now on open() creates nothing, records are only counted, and
  // close() touches no file. Called before the first open.
  void count_only() { counting_ = true; }
  // Counted, and compared as it is written with `expected`, which must
  // outlive the file: parted_at() tells where the bytes first part from it
  // (a file that stops short of `expected` does not part: its bytes() tell),
  // and kept() holds what was written from the start of that record on, up
  // to `kept_limit` bytes. `on_parting` is called once, as they part, and may
  // throw to end the run there. Called before the first open; opening the
  // file again starts the comparison afresh.
  void compare_with(std::string_view expected, std::function<void()> on_parting = {});
  std::optional<std::uint64_t> parted_at() const { return parted_at_; }
  std::string_view kept() const { return kept_; }
  static constexpr std::size_t kept_limit = 4096;
  // Whether open() was ever called: the file is written (or would be).
  bool opened() const { return opened_; }
  // Records and bytes (CR LF included) written since the last open.
  std::uint64_t records() const { return records_; }
  std::uint64_t bytes() const { return bytes_; }

  // Appends the record and CR LF. A failed write is reported by flush/close.
  void write_record(std::string_view record);
  // Appends the record made of these fields, one after the other, and CR LF.
  void write_record(std::initializer_list<std::string_view> fields);
  // Appends each of these records.
  void write_records(std::initializer_list<std::string_view> records) {
    for (std::string_view r : records) write_record(r);
  }
  // Appends the records of the block as they stand.
  void write_records(const record_block& block);

  // Writes the buffer out; reports the first write error so far.
  status flush();
  // Flushes and closes. Closing a file that is not open does nothing.
  status close();

 private:
  void write_out(const char* data, std::size_t size);
  // Appends bytes to the buffer, writing it out whenever it is full.
  void append(std::string_view bytes);
  // Compares bytes with what is expected next, when compared.
  void compare(std::string_view bytes);
  status error_status() const;

  run_files* run_ = nullptr;
  int fd_ = -1;
  std::string name_;
  std::string temporary_;
  bool counting_ = false;
  bool counted_open_ = false;  // open in counting mode
  bool opened_ = false;
  bool comparing_ = false;
  std::string_view expected_;
  std::function<void()> on_parting_;
  std::uint64_t compared_ = 0;
  std::optional<std::uint64_t> parted_at_;
  std::string kept_;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
  int error_ = 0;  // errno of the first failed write, 0 while all went well
  std::size_t used_ = 0;
  std::array<char, 8192> buffer_{};
};

}  // namespace vtcollect
