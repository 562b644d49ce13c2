// platform.h and file_system.h on POSIX systems.
#include <fcntl.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/console_window.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/run_state.h"
#include "platform/terminal.h"

namespace vtcollect {
namespace {

// The temporaries of the run, for the interrupt handler, in fixed storage:
// the handler may not allocate. A run has at most eight at a time.
constexpr std::size_t max_temporaries = 16;
constexpr std::size_t max_name = 256;
struct registry_slot {
  volatile std::sig_atomic_t used = 0;
  char name[max_name] = {};
};
registry_slot registry[max_temporaries];
constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : interrupt_signals) sigaddset(&set, sig);
  return set;
}

// Blocks the interrupt signals; one that comes meanwhile waits until the
// object goes, and then finds a consistent registry.
class interrupts_held {
 public:
  interrupts_held() {
    const sigset_t set = interrupt_set();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~interrupts_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

 private:
  sigset_t previous_;
};

void write_error_text(const char* text, std::size_t size) {
  (void)!::write(STDERR_FILENO, text, size);
}

// Async-signal-safe: unlink only.
void remove_registered() {
  for (registry_slot& slot : registry) {
    if (slot.used != 0) ::unlink(slot.name);
    slot.used = 0;
  }
}

extern "C" void on_interrupt(int sig) {
  remove_registered();
  if (run_state::error_at_terminal != 0) write_error_text("\r\n", 2);
  const char* line = run_state::interrupt_line();
  write_error_text(line, std::strlen(line));
  // The process ends as the signal would have ended it: same exit status.
  // SIGQUIT would also dump a core, a new file in the directory: not here.
  if (sig == SIGQUIT) {
    const struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// std::terminate in this single-threaded program comes from the C++ runtime
// finding no memory even for an exception (no exception is then active), or
// from a bad_alloc that got nowhere. Anything else is a fault of the
// program: its temporaries go all the same, and it aborts.
[[noreturn]] void on_terminate() {
  if (run_state::terminate_for_memory()) {
    report_out_of_memory();
    _exit(1);
  }
  remove_registered();
  std::abort();
}

bool copy_name(const std::string& name, char (&out)[max_name]) {
  if (name.size() >= max_name || name.find('\0') != std::string::npos) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

// A free slot holding `name`, or errno. Called with interrupts held.
int register_name(const std::string& name) {
  for (registry_slot& s : registry) {
    if (s.used != 0) continue;
    if (!copy_name(name, s.name)) return ENAMETOOLONG;
    s.used = 1;
    return 0;
  }
  return EMFILE;
}

void forget(const std::string& name) {
  for (registry_slot& s : registry) {
    if (s.used != 0 && name == s.name) s.used = 0;
  }
}

// The mode and owner a new temporary takes for `target`.
struct new_file_rights {
  mode_t mode = 0;  // 0: as created, 0666 under the umask and default ACLs
  uid_t owner = static_cast<uid_t>(-1);  // -1: unchanged
  gid_t group = static_cast<gid_t>(-1);
};

new_file_rights rights_for(const std::string& target) {
  new_file_rights r;
  const uid_t me = ::geteuid();
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_uid == me) {
      r.mode = st.st_mode & 0777;  // never set-id or sticky
      r.group = st.st_gid;         // kept where the runner may give it
    } else if (me == 0) {
      // root replacing an account's file: the account keeps it.
      r.owner = st.st_uid;
      r.group = st.st_gid;
    }
    return r;
  }
  // A new file that root creates in a directory of another account, which
  // controls every name in it anyway (no sticky bit), is that account's:
  // a run with sudo does not lock the operator out of the next run.
  struct stat dir {};
  if (me == 0 && ::stat(".", &dir) == 0 && (dir.st_mode & S_ISVTX) == 0 && dir.st_uid != 0) {
    r.owner = dir.st_uid;
    r.group = dir.st_gid;
  }
  return r;
}

// Six characters nobody can plan for, from the system's random source.
std::string random_part() {
  std::uint64_t random = 0;
  if (::getentropy(&random, sizeof random) != 0) {
    // No random source: the process and the clock, still never a name
    // that O_EXCL would let be taken over.
    static std::uint64_t counter = 0;
    random = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^
             static_cast<std::uint64_t>(::time(nullptr)) ^ ++counter * 0x9E3779B97F4A7C15ull;
  }
  return run_state::name_characters(random);
}

// The directory's descriptor while its lock is held: what flushes its names
// (no later open of "." can then fail), -1 otherwise.
int locked_directory = -1;

// Held interrupts, and the mask to restore when the outermost hold goes.
int deferral_depth = 0;
sigset_t mask_before_deferral;

// The stack grows as it is touched, and under an address-space limit a
// growth that finds no room is SIGSEGV. Touched once at the start, the stack
// the program needs is held from there on, and a lack of memory later can
// only be a failed allocation, reported as such; a stack that cannot be
// held at the start is reported from a stack of its own.
alignas(16) char alternate_stack[16384];

extern "C" void on_stack_exhausted(int) {
  write_error_text(out_of_memory_line, sizeof out_of_memory_line - 1);
  _exit(1);
}

[[gnu::noinline]] void touch_stack() {
  constexpr std::size_t bytes = 256 * 1024;
  volatile char stack[bytes];
  for (std::size_t i = 0; i < bytes; i += 1024) stack[i] = 0;
  (void)stack[0];
}

void hold_stack() {
  stack_t alternate {};
  alternate.ss_sp = alternate_stack;
  alternate.ss_size = sizeof alternate_stack;
  struct sigaction action {}, previous {};
  action.sa_handler = on_stack_exhausted;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  const bool caught = sigaltstack(&alternate, nullptr) == 0 && sigaction(SIGSEGV, &action, &previous) == 0;
  touch_stack();
  if (caught) sigaction(SIGSEGV, &previous, nullptr);
}

}  // namespace

// ---- platform.h

void keep_freed_memory() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  // Far above what one run in memory takes (a few megabytes at most).
  constexpr int kept = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kept);
  mallopt(M_MMAP_THRESHOLD, kept);
#endif
}

void prepare_console() {
  // A standard stream started closed would hand its descriptor to the first
  // output file, and console text would land in that file: put the null
  // device there instead. Taken in order, each open gets the lowest free one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(on_terminate);
  hold_stack();
}

standard_input_buffer::int_type standard_input_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n > 0) {
      setg(block_.data(), block_.data(), block_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    // A standard input that was closed has nothing to give: the end of the
    // input, as the null device that takes its place.
    if (errno == EBADF) return traits_type::eof();
    error_ = errno != 0 ? errno : EIO;
    return traits_type::eof();
  }
}

// ---- file_system.h

int inspect_target(const std::string& name, target_kind& kind, target_bar& bar) {
  kind = target_kind::absent;
  bar = target_bar::none;
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISFIFO(st.st_mode)) {
    kind = target_kind::fifo;
  } else if (S_ISSOCK(st.st_mode)) {
    kind = target_kind::socket;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    kind = target_kind::device;
  } else if (!S_ISREG(st.st_mode)) {
    kind = target_kind::other;
  }
  if (!S_ISREG(st.st_mode)) return 0;
  kind = target_kind::regular;
  // Neither name nor bytes of an append-only or immutable file change, not
  // even for root: the rename at the commit would fail.
  struct statx attributes {};
  if (::statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS, &attributes) == 0) {
    if ((attributes.stx_attributes_mask & attributes.stx_attributes & STATX_ATTR_IMMUTABLE) != 0) {
      bar = target_bar::immutable;
      return EPERM;
    }
    if ((attributes.stx_attributes_mask & attributes.stx_attributes & STATX_ATTR_APPEND) != 0) {
      bar = target_bar::append_only;
      return EPERM;
    }
  }
  // In a sticky directory only the owner of a name (or of the directory)
  // may replace it: the rename at the end would fail. And a name that
  // belongs to neither the runner nor the directory's owner is left alone by
  // root too: its owner could have put anything there first, as the
  // kernel's protected_regular rule has it.
  struct stat link {}, dir {};
  const uid_t me = ::geteuid();
  if (::lstat(name.c_str(), &link) == 0 && link.st_uid != me && ::stat(".", &dir) == 0 &&
      (dir.st_mode & S_ISVTX) != 0 &&
      ((me != 0 && dir.st_uid != me) || link.st_uid != dir.st_uid)) {
    bar = target_bar::other_account;
    return EPERM;
  }
  // A file that could not be opened for writing is not replaced either.
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int check_directory_writable() {
  return ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int create_temporary(const std::string& name, const std::string& target, int& fd,
                     int& mode_error) {
  fd = -1;
  mode_error = 0;
  const new_file_rights rights = rights_for(target);
  interrupts_held held;
  if (const int e = register_name(name); e != 0) return e;
  // As mkstemp does, but created with the usual mode, so that the umask and
  // a default ACL of the directory apply to a new file.
  fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int e = errno;
    forget(name);
    return e;
  }
  if (rights.owner != static_cast<uid_t>(-1) || rights.group != static_cast<gid_t>(-1)) {
    // A group the runner is no member of is refused: the file keeps its own.
    // (Fortified, the C library insists that the result be taken.)
    [[maybe_unused]] const int refused = ::fchown(fd, rights.owner, rights.group);
  }
  if (rights.mode != 0 && ::fchmod(fd, rights.mode) != 0) mode_error = errno;
  return 0;
}

unsigned earlier_mode(const std::string& target) {
  struct stat st {};
  return ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 0777 : 0;
}

std::string random_characters() { return random_part(); }

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int sync_and_close(int fd) {
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  const int closed = close_descriptor(fd);
  return synced != 0 ? synced : closed;
}

int sync_file(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int close_descriptor(int fd) {
  // Linux closes the descriptor even when close reports EINTR.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int discard_temporary(const std::string& temporary) {
  interrupts_held held;
  const int error = ::unlink(temporary.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  forget(temporary);
  return error;
}

int remove_file(const std::string& name) {
  return ::unlink(name.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int link_name(const std::string& existing, const std::string& name) {
  return ::link(existing.c_str(), name.c_str()) == 0 ? 0 : errno;
}

int rename_over(const std::string& from, const std::string& to) {
  interrupts_held held;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  forget(from);
  return 0;
}

int publish_name(const std::string& from, const std::string& to, int& left) {
  left = 0;
  // A second name, then the first one goes: link() never replaces. Once
  // linked it is published; a first name that stays is a leftover.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) left = errno;
  return 0;
}

file_facts facts_of(const std::string& name) {
  file_facts f;
  struct statx st {};
  if (::statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_INO | STATX_UID | STATX_CTIME | STATX_BTIME, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) f.error = errno;
    return f;
  }
  auto nanoseconds = [](const struct statx_timestamp& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + t.tv_nsec;
  };
  f.present = true;
  f.kind = S_ISREG(st.stx_mode)   ? file_facts::type::regular
           : S_ISLNK(st.stx_mode) ? file_facts::type::link
           : S_ISDIR(st.stx_mode) ? file_facts::type::directory
                                  : file_facts::type::other;
  f.identity = static_cast<std::uint64_t>(st.stx_ino);
  if ((st.stx_mask & STATX_BTIME) != 0) f.born = nanoseconds(st.stx_btime);
  f.changed = nanoseconds(st.stx_ctime);
  f.owner = static_cast<std::uint32_t>(st.stx_uid);
  return f;
}

std::uint32_t runner_account() { return static_cast<std::uint32_t>(::geteuid()); }

namespace {

// Reads the rest of `fd` onto `text`: EFBIG once it holds more than `limit`
// (a file grown since it was looked at), or the errno of a failed read.
int read_within(int fd, std::size_t limit, std::string& text) {
  char block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(block, static_cast<std::size_t>(n));
    if (text.size() > limit) return EFBIG;
  }
}

}  // namespace

int read_bounded(const std::string& name, std::size_t limit, std::string& text,
                 std::uint32_t& owner) {
  text.clear();
  // Never through a link, never waiting for a FIFO's writer.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error = EFBIG;
  }
  owner = static_cast<std::uint32_t>(st.st_uid);
  if (error == 0) error = read_within(fd, limit, text);
  ::close(fd);
  return error;
}

namespace {

file_kind kind_of(mode_t mode) {
  return S_ISREG(mode)                     ? file_kind::regular
         : S_ISDIR(mode)                   ? file_kind::directory
         : S_ISFIFO(mode)                  ? file_kind::fifo
         : S_ISCHR(mode) || S_ISBLK(mode)  ? file_kind::device
         : S_ISSOCK(mode)                  ? file_kind::socket
                                           : file_kind::other;
}

}  // namespace

int read_untrusted(const std::string& name, std::size_t limit, std::string& text,
                   file_kind& kind) {
  text.clear();
  kind = file_kind::absent;
  // Looked at first, so that a FIFO or a device is never opened.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno;
  kind = kind_of(st.st_mode);
  if (kind != file_kind::regular) return EINVAL;
  if (static_cast<std::uint64_t>(st.st_size) > limit) return EFBIG;
  // What stands there now is looked at again through the descriptor: a
  // FIFO put in its place meanwhile is opened without waiting for a writer.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) kind = file_kind::absent;
    return error;
  }
  // Closed however the read ends, a lack of memory included.
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } const closed{fd};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (kind = kind_of(st.st_mode); kind != file_kind::regular) {
    error = EINVAL;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error = EFBIG;
  }
  if (error == 0) {
    text.reserve(static_cast<std::size_t>(st.st_size));
    error = read_within(fd, limit, text);
  }
  if (error != 0) text.clear();
  return error;
}

int create_exclusive(const std::string& name, int& fd) {
  fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd >= 0 ? 0 : errno;
}

int append_to_file(const std::string& name, const char* text, std::size_t size) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = write_all(fd, text, size);
  if (error == 0) error = sync_file(fd);
  const int closed = close_descriptor(fd);
  return error != 0 ? error : closed;
}

int flush_directory() {
  int fd = locked_directory;
  if (fd < 0) {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
  }
  const int flushed = ::fsync(fd) == 0 ? 0 : errno;
  if (fd != locked_directory) ::close(fd);
  return flushed;
}

interrupts_deferred::interrupts_deferred() {
  if (deferral_depth++ > 0) return;
  const sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, &mask_before_deferral);
}

interrupts_deferred::~interrupts_deferred() {
  if (--deferral_depth > 0) return;
  sigprocmask(SIG_SETMASK, &mask_before_deferral, nullptr);
}

void catch_interrupts() {
  run_state::claimed = 1;
  run_state::files_in_place = 0;
  run_state::error_at_terminal = ::isatty(STDERR_FILENO) ? 1 : 0;
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  action.sa_mask = interrupt_set();  // a second interrupt waits for the first
  for (int sig : interrupt_signals) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

void report_out_of_memory() {
  interrupts_held held;
  remove_registered();
  run_state::write_out_of_memory_report(write_error_text);
}

// flock needs no more than a descriptor open for reading.
const char* directory_lock::holders() {
  return "a process of any account that can read the directory can hold its lock";
}

directory_lock::state directory_lock::acquire(int& error) {
  release();
  error = 0;
  // A lock on the directory itself: no file is created for it.
  int fd = -1;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return state::unavailable;
  }
  native_ = fd;
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    locked_directory = fd;
    return state::held;
  }
  error = errno;
  release();
  return error == EWOULDBLOCK ? state::busy : state::unavailable;
}

void directory_lock::release() {
  if (native_ >= 0) {
    if (locked_directory == static_cast<int>(native_)) locked_directory = -1;
    ::close(static_cast<int>(native_));
  }
  native_ = -1;
}

}  // namespace vtcollect

// Whether a standard stream is a terminal (terminal.h) and the console
// window's wait (console_window.h): a terminal is a tty; POSIX knows of no
// window opened for the program alone, so nothing waits.
namespace vtcollect {

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool console_shows_utf8() {
  // The first of these that is set and not empty decides, as for setlocale.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "en_US.UTF-8", "C.utf8": the character set follows the dot.
    const char* dot = std::strchr(value, '.');
    if (dot == nullptr) return false;
    const std::string_view set(dot + 1, std::strcspn(dot + 1, "@"));
    return set == "UTF-8" || set == "utf-8" || set == "UTF8" || set == "utf8";
  }
  return false;
}

void hold_window_until_enter() {}

}  // namespace vtcollect
