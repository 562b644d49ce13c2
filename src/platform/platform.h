// The one place for what differs between operating systems (the file system
// of a run and its interrupts are in file_system.h). One implementation per
// system: posix.cpp, windows.cpp.
#pragma once

#include <array>
#include <streambuf>

namespace vtcollect {

// Prepares the standard streams for the dialogue: binary mode on Windows, so
// that the CR LF the program writes reaches the console unchanged; on POSIX,
// a console that went away (a closed pipe) becomes a failed write instead of
// a signal that kills the run before its files are closed, a file size limit
// becomes a failed write (EFBIG) instead of SIGXFSZ, and a closed standard
// stream is replaced by the null device. Everywhere, a std::terminate (the
// C++ runtime out of memory even for an exception) reports the lack of
// memory and removes the temporaries of the run instead of aborting.
void prepare_console();

// For many runs in memory one after another (the --answers-from check),
// which each take and free the same few hundred kilobytes: the memory freed
// stays with the process instead of going back to the system, to be faulted
// in again by the next run. Nothing where the allocator keeps it anyway.
void keep_freed_memory();

// Console input read straight from a descriptor (standard input by default)
// in blocks. Unlike std::cin it keeps the error of a failed read, so that a
// read error is not taken for the end of the input.
class standard_input_buffer : public std::streambuf {
 public:
  explicit standard_input_buffer(int fd = 0) : fd_(fd) {}
  // The errno of the read that failed; 0 while none has.
  int read_error() const { return error_; }
  int descriptor() const { return fd_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  int error_ = 0;
  std::array<char, 65536> block_{};
};

}  // namespace vtcollect
