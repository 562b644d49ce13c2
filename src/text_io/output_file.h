// An output file of records, each ended by CR LF, created in the current
// directory and replacing any file of that name. The records go to a
// temporary beside the target (NAME.vtcollect-tmp), which is renamed over the
// target when the file is closed, or, for the files of a run that has claimed
// its directory, when the run commits them all at its end: the name never
// shows a file half written. Records collect in an 8192-byte buffer that is
// written out when full, on flush and on close; the first write error is kept
// and reported by flush() and close(). A file whose write failed is not kept:
// its temporary goes, and so does the target the run had begun to replace.
// A file may instead only be counted (a dry run): then nothing touches the
// disk, and the counts tell what the file would have held.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "text_io/status.h"

namespace vtcollect {

// The name under which the records of `target` are written.
std::string temporary_name(std::string_view target);

// The output files of one run. Until the run claims the current directory,
// each file takes its target's place as it is closed; once claimed, closed
// files wait under their temporary names until commit() puts them all in
// place at the end of the run, so that an interrupted run changes nothing.
class run_files {
 public:
  run_files() = default;
  run_files(const run_files&) = delete;
  run_files& operator=(const run_files&) = delete;
  ~run_files();  // temporaries never committed go: the directory stays as it was

  // Before the first question: refuses the run (status 1) when another run
  // works in the current directory or no file can be created there; installs
  // the interrupt handlers.
  status claim_directory();
  // Puts every closed file in place of its target and removes the targets of
  // the files that could not be written; one status per failure.
  std::vector<status> commit();

 private:
  friend class output_file;
  // Hands over a closed file (an empty temporary: its target goes); in place
  // now unless the directory is claimed.
  status finish(std::string temporary, std::string target);

  bool claimed_ = false;
  std::vector<replacement> pending_;
  directory_lock lock_;
};

class output_file {
 public:
  output_file() = default;  // put in place as soon as it is closed
  explicit output_file(run_files& run) : run_(&run) {}
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();  // closes without reporting: call close() to learn of errors

  // Creates `name`, or replaces an existing file of that name. A directory,
  // a FIFO, a socket or a device in its place is refused, and never opened.
  status open(std::string name);
  bool is_open() const { return fd_ >= 0 || counted_open_; }
  const std::string& name() const { return name_; }

  // From now on open() creates nothing, records are only counted, and
  // close() touches no file. Called before the first open.
  void count_only() { counting_ = true; }
  bool counting() const { return counting_; }
  // Whether open() was ever called: the file is written (or would be).
  bool opened() const { return opened_; }
  // Records and bytes (CR LF included) written since the last open.
  std::uint64_t records() const { return records_; }
  std::uint64_t bytes() const { return bytes_; }

  // Appends the record and CR LF. A failed write is reported by flush/close.
  void write_record(std::string_view record);
  void write_records(std::initializer_list<std::string_view> records) {
    for (std::string_view r : records) write_record(r);
  }

  // Writes the buffer out; reports the first write error so far.
  status flush();
  // Flushes and closes. Closing a file that is not open does nothing.
  status close();

 private:
  void write_out(const char* data, std::size_t size);
  status error_status() const;

  run_files* run_ = nullptr;
  int fd_ = -1;
  std::string name_;
  std::string temporary_;
  bool counting_ = false;
  bool counted_open_ = false;  // open in counting mode
  bool opened_ = false;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
  int error_ = 0;  // errno of the first failed write, 0 while all went well
  std::size_t used_ = 0;
  std::array<char, 8192> buffer_{};
};

}  // namespace vtcollect
