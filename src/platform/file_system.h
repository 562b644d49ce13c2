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

// An interrupt's line once the run has ended the commit of a run cut off,
// before its first question: some names did change.
inline constexpr char interrupted_after_ending_a_commit[] =
    "vtcollect: interrupted; no file was changed by this run's answers; the commit of a run cut "
    "off was ended before its first question\r\n";
inline constexpr char interrupted_announced_after_ending_a_commit[] =
    "vtcollect: interrupted; the files announced above were not written; the commit of a run "
    "cut off was ended before its first question\r\n";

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

// Creates the temporary `name` for `target` (exclusively: EEXIST when the
// name is taken) and registers it for removal by an interrupt. A regular
// file at `target` lends its permission bits only when the runner owns it,
// never the set-id or sticky bits (`mode_error`: why they could not be
// given, 0 when they were); root keeps the owner and group of another
// account's file. Returns 0 and a C runtime descriptor in `fd`, or errno.
int create_temporary(const std::string& name, const std::string& target, int& fd,
                     int& mode_error);
// The permission bits of the regular file at `target`, 0 when there is none
// (or on Windows, where a file has none to keep).
unsigned earlier_mode(const std::string& target);
// Six letters or digits from the system's random source.
std::string random_characters();
// Writes all `size` bytes (short writes continued); returns 0 or errno.
int write_all(int fd, const char* data, std::size_t size);
// Flushes the file to the disk and closes it; returns 0 or the first errno.
int sync_and_close(int fd);
// Flushes the file to the disk; returns 0 or errno.
int sync_file(int fd);
// Closes a descriptor; returns 0 or errno.
int close_descriptor(int fd);
// Removes the temporary if it is there, and forgets it; returns 0 or errno
// (the name then stays). Allocates nothing.
int discard_temporary(const std::string& temporary);

// Removes a file if it is there; returns 0 or errno.
int remove_file(const std::string& name);

// What stands at a name, not followed if it is a link. A file is the same
// file while its number and its birth are: a number freed and given to the
// next file (as ext4 does) comes with a new birth. All names of a run lie in
// one directory, hence on one device or volume, which is left out (a
// device's number may change across the reboot that a record outlives).
struct file_facts {
  enum class type { regular, link, directory, other };
  bool present = false;
  type kind = type::other;
  std::uint64_t identity = 0;  // the inode number; on Windows the file index + 1
  // The birth time in nanoseconds (on Windows the creation time in 100 ns
  // ticks); 0 when the file system keeps none.
  std::uint64_t born = 0;
  // The last change of the file or of its status, in the same units: what a
  // new file at a reused number has anew where no birth is kept.
  std::uint64_t changed = 0;
  std::uint32_t owner = 0;  // the owning account; 0 on Windows
  int error = 0;            // why it could not be looked at (not absence)
};
file_facts facts_of(const std::string& name);
// The account that runs the program (its effective user id; 0 on Windows).
std::uint32_t runner_account();
// Reads the regular file `name` of at most `limit` bytes, opened without
// following a link or waiting for a FIFO. Returns 0 with the text and the
// owner; EINVAL when it is no regular file, EFBIG when it is larger, ELOOP
// for a link, or another errno.
int read_bounded(const std::string& name, std::size_t limit, std::string& text,
                 std::uint32_t& owner);

// What stands at a name read from outside the run (a link followed).
enum class file_kind { absent, regular, directory, fifo, device, socket, other };
// Reads the file at `name` whole when it is a regular file of at most
// `limit` bytes. Only a regular file is ever read, and nothing waits: a
// FIFO or a device is looked at, not opened (on POSIX opened without
// waiting and let go, should one replace the file meanwhile). Returns 0 with
// the bytes; or ENOENT or ENOTDIR (absent), EINVAL with `kind` what stands
// there (no regular file), EFBIG (more than `limit` bytes, as its size says
// or as it grew while read), or the errno of the look, the open or the read.
int read_untrusted(const std::string& name, std::size_t limit, std::string& text,
                   file_kind& kind);

// What the commit of a run is made of (files/commit_record.h tells the
// order). Each returns 0 or errno.
//
// A second name `name` for the file at `existing` (a hard link), failing
// with EEXIST when the name is taken.
int link_name(const std::string& existing, const std::string& name);
// Renames `from` over `to` (write-through on Windows) and forgets `from` as
// a temporary.
int rename_over(const std::string& from, const std::string& to);
// Renames `from` to `to`, failing with EEXIST when `to` exists (on POSIX a
// link, then `from` removed). `from` may stay as a second name: `left` is
// then why it could not be removed, else 0.
int publish_name(const std::string& from, const std::string& to, int& left);
// Creates a new file of the runner's alone, failing when the name exists.
// Returns 0 and a C runtime descriptor, or errno.
int create_exclusive(const std::string& name, int& fd);
// Appends `size` bytes to the existing file `name` (not through a link) and
// flushes it to the disk.
int append_to_file(const std::string& name, const char* text, std::size_t size);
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
// From now on an interrupt before the files are in place says that the run
// ended the commit of a run cut off.
void mark_commit_ended();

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

  // Who else can hold the lock, as a run refused says it; nullptr when
  // only another run can.
  static const char* holders();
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
