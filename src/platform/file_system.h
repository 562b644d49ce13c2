// The file-system calls of a run, and what keeps the directory as it was when
// the run does not end normally: output is written to temporaries beside
// their targets, every temporary is registered, and an interrupt (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C, Ctrl-Break, closing the
// console) or a fatal lack of memory removes them all before the process
// ends. Errors are errno values, 0 for success, so that diagnostics carry the
// system's own text; on Windows the system's codes are mapped to the same
// values. One implementation per system: posix.cpp, windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vtcollect {

// The line that ends a run which changed nothing in the directory.
inline constexpr char no_file_was_changed[] = "vtcollect: no file was changed";
// The same line at a terminal once the console has announced files as
// created: they were staged only, and the run ended before putting them in
// place.
inline constexpr char announced_files_not_written[] =
    "vtcollect: the files announced above were not written; no file was changed";

// What stands at the name of an output file (a symbolic link is followed).
enum class target_kind { absent, regular, fifo, socket, device, other };

// Why a regular file that the runner could write is not replaced all the
// same: it may only grow or not change at all (chattr +a, +i), or it lies in
// a sticky directory and belongs to an account other than the runner and the
// directory's owner (as the kernel's protected_regular treats such names).
enum class target_bar { none, append_only, immutable, other_account };

// Looks at `name` without opening it, as the run will replace it. Returns 0
// and the kind; or the errno that says why it cannot be replaced: of a failed
// look, EISDIR for a directory (EACCES on Windows), EACCES for a read-only
// file, EPERM with the bar that says why (POSIX), or a file held open
// without sharing (Windows).
int inspect_target(const std::string& name, target_kind& kind, target_bar& bar);

// Whether files can be created in the current directory; leaves nothing
// behind. Returns 0 or errno.
int check_directory_writable();

// Creates a new temporary beside `target` (TARGET.vtcollect-XXXXXX, a name
// nobody can plan for, created exclusively) and registers it for removal by
// an interrupt. A regular file at `target` lends its permission bits only
// when the runner owns it, never the set-id or sticky bits; root keeps the
// owner and group of another account's file. Returns 0 and a C runtime
// descriptor in `fd`, the name in `temporary`; or errno.
int create_temporary(const std::string& target, std::string& temporary, int& fd);
// Writes all `size` bytes (short writes continued); returns 0 or errno.
int write_all(int fd, const char* data, std::size_t size);
// Flushes the file to the disk and closes it; returns 0 or the first errno.
int sync_and_close(int fd);
// Flushes the file to the disk; returns 0 or errno.
int sync_file(int fd);
// Closes a descriptor; returns 0 or errno.
int close_descriptor(int fd);
// Removes the temporary if it is there, and forgets it. Allocates nothing.
void discard_temporary(const std::string& temporary);

// Whether `name` (not followed if it is a link) belongs to the account that
// runs the program; always on Windows.
bool owned_by_runner(const std::string& name);
// Removes a file if it is there; returns 0 or errno.
int remove_file(const std::string& name);

// What the commit of a run is made of (run_files.cpp holds the order).
//
// A hard link `backup` to the file at `target` (TARGET.vtcollect-XXXXXX, a
// name nobody can plan for): the earlier file stays reachable, bytes and
// mode, until the whole commit has succeeded. Returns 0 or errno.
int link_backup(const std::string& target, std::string& backup);
// Renames `from` over `to` (write-through on Windows) and forgets `from` as
// a temporary. Returns 0 or errno.
int rename_over(const std::string& from, const std::string& to);
// What tells the file at `name` from any other in the directory (the inode
// number on POSIX, the file index on Windows), 0 when there is none.
std::uint64_t file_identity(const std::string& name);
// Creates a new file of the runner's alone, failing when the name exists.
// Returns 0 and a C runtime descriptor, or errno.
int create_exclusive(const std::string& name, int& fd);
// Flushes the names of the current directory to the disk, through the
// directory's lock when it is held. Returns 0 or errno (also when the
// directory cannot be opened for it).
int flush_directory();
// While one lives, an interrupt waits (it comes when the last one goes): a
// commit is seen by an interrupt before or after all of it.
class interrupts_deferred {
 public:
  interrupts_deferred();
  ~interrupts_deferred();
  interrupts_deferred(const interrupts_deferred&) = delete;
  interrupts_deferred& operator=(const interrupts_deferred&) = delete;
};
// From now on an interrupt, or a lack of memory, says that the files of the
// run are in place.
void mark_files_in_place();
// From now on an interrupt before the files are in place says that the files
// the console announced were not written.
void mark_files_announced();

// Installs the interrupt handlers (once; a signal ignored at start, as under
// nohup, stays ignored) and marks the run as one that writes the directory.
// An interrupt removes every registered temporary, writes one line to
// standard error and ends the process as the interrupt would.
void catch_interrupts();

// What a run that ran out of memory says, wherever it ran out: as a status
// of the run, or without allocating when nothing else can be done. The one
// wording of it, with the line end that standard error takes.
inline constexpr char out_of_memory_line[] = "vtcollect: out of memory\r\n";

// Out of memory where nothing else can be done: removes every registered
// temporary and writes "vtcollect: out of memory", and for a run that
// claimed the directory the line that no file was changed, to standard error,
// without allocating.
void report_out_of_memory();

// The advisory lock that keeps other runs out of the current directory. It
// goes with the process however that ends.
class directory_lock {
 public:
  enum class state { held, busy, unavailable };

  directory_lock() = default;
  directory_lock(const directory_lock&) = delete;
  directory_lock& operator=(const directory_lock&) = delete;
  ~directory_lock() { release(); }

  // Takes the lock: held, busy (another process holds it) or unavailable
  // (the directory cannot be opened for it, or the file system cannot lock;
  // `error` says why).
  state acquire(int& error);
  void release();

 private:
  // The directory's descriptor (POSIX) or the lock file's handle (Windows).
  std::intptr_t native_ = -1;
};

}  // namespace vtcollect
