// The file-system calls of a run, and what keeps its files whole when the
// run is interrupted: output is written to temporaries beside their targets,
// every temporary is registered, and an interrupt (SIGINT, SIGTERM, SIGHUP;
// on Windows Ctrl-C, Ctrl-Break, closing the console) removes them all before
// the process ends as that interrupt would end it. Errors are errno values,
// 0 for success, so that diagnostics carry the system's own text; on Windows
// the system's codes are mapped to the same values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vtcollect {

// What stands at the name of an output file.
enum class target_kind { absent, regular, fifo, socket, device, other };

// Looks at `name` without opening it (a symbolic link is followed). Returns
// 0 and the kind; or the errno of a failed look, EISDIR for a directory
// (EACCES on Windows, as the C runtime says), EACCES for a read-only file.
int inspect_target(const std::string& name, target_kind& kind);

// Creates `temporary` for writing, in place of a stale one, registered for
// removal by an interrupt; with the permission bits of `like` when that is an
// existing file. Returns 0 and a C runtime descriptor in `fd`, or errno.
int create_temporary(const std::string& temporary, const std::string& like, int& fd);
// Writes all `size` bytes (short writes continued); returns 0 or errno.
int write_all(int fd, const char* data, std::size_t size);
// Closes a descriptor; returns 0 or errno.
int close_descriptor(int fd);
// Removes the temporary if it is there, and forgets it.
void discard_temporary(const std::string& temporary);

// Renames the temporary over the target now; the temporary goes either way.
// Returns 0 or errno.
int put_in_place(const std::string& temporary, const std::string& target);
// Removes a file if it is there; returns 0 or errno.
int remove_file(const std::string& name);

// One file to put in place at the end of a run.
struct replacement {
  std::string temporary;  // empty: the target goes, it could not be written
  std::string target;
  int error = 0;          // set by commit_replacements: 0 or errno
};
// Renames each temporary over its target, or removes the target, with the
// interrupts held off: an interrupt sees the run before or after all of it.
// Then an interrupt says that the files were in place.
void commit_replacements(std::vector<replacement>& files);

// Installs the interrupt handlers (once; a signal ignored at start, as under
// nohup, stays ignored). An interrupt removes every registered temporary,
// writes one line to standard error and ends the process.
void catch_interrupts();

// The advisory lock that keeps other runs out of the current directory. It
// goes with the process however that ends, and leaves no file behind.
class directory_lock {
 public:
  enum class state { held, busy, unavailable };

  directory_lock() = default;
  directory_lock(const directory_lock&) = delete;
  directory_lock& operator=(const directory_lock&) = delete;
  ~directory_lock() { release(); }

  // Takes the lock: held, busy (another process holds it) or unavailable
  // (the file system cannot lock; `error` says why).
  state acquire(int& error);
  void release();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace vtcollect
