#include "platform/file_system.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vtcollect {
namespace {

#ifdef _WIN32
using native_char = wchar_t;
#else
using native_char = char;
#endif

// The temporaries of the run, for the interrupt handler, in fixed storage:
// the handler may not allocate. A run has at most nine at a time.
constexpr std::size_t max_temporaries = 16;
constexpr std::size_t max_name = 256;
struct registry_slot {
  volatile std::sig_atomic_t used = 0;
  native_char name[max_name] = {};
#ifdef _WIN32
  HANDLE open = nullptr;  // while the temporary is open: closed by the handler
#endif
};
registry_slot registry[max_temporaries];
// Set once the files of the run are in place: what an interrupt then says.
volatile std::sig_atomic_t files_in_place = 0;

constexpr char changed_nothing[] = "vtcollect: interrupted; no file was changed\r\n";
constexpr char after_the_files[] =
    "vtcollect: interrupted; the files of the run were already in place\r\n";

#ifdef _WIN32

// The console control handler runs on a thread of its own: this section
// makes it wait while the registry changes or the files are put in place.
CRITICAL_SECTION guard;
struct guard_setup {
  guard_setup() { InitializeCriticalSection(&guard); }
} guard_setup_instance;

// The lock file of the run: closed by the handler, so that it is gone when
// the process is.
HANDLE lock_handle = nullptr;

class interrupts_held {
 public:
  interrupts_held() { EnterCriticalSection(&guard); }
  ~interrupts_held() { LeaveCriticalSection(&guard); }
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;
};

// The errno value the C runtime gives for a system error code.
int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

bool native_name(const std::string& name, native_char (&out)[max_name]) {
  return MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, out, max_name) != 0;
}

#else

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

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

bool native_name(const std::string& name, native_char (&out)[max_name]) {
  if (name.size() >= max_name || name.find('\0') != std::string::npos) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

// Only async-signal-safe calls: unlink, write, sigaction, sigprocmask, raise.
extern "C" void on_interrupt(int sig) {
  for (registry_slot& slot : registry) {
    if (slot.used != 0) ::unlink(slot.name);
  }
  if (files_in_place != 0) {
    (void)!::write(STDERR_FILENO, after_the_files, sizeof after_the_files - 1);
  } else {
    (void)!::write(STDERR_FILENO, changed_nothing, sizeof changed_nothing - 1);
  }
  // The process ends as the signal would have ended it: same exit status.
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

#endif

// A free slot holding `name`, or errno. Called with interrupts held.
int register_name(const std::string& name, registry_slot*& slot) {
  for (registry_slot& s : registry) {
    if (s.used != 0) continue;
    if (!native_name(name, s.name)) return ENAMETOOLONG;
#ifdef _WIN32
    s.open = nullptr;
#endif
    s.used = 1;
    slot = &s;
    return 0;
  }
  return EMFILE;
}

void forget(const std::string& name) {
  native_char native[max_name];
  if (!native_name(name, native)) return;
  for (registry_slot& s : registry) {
#ifdef _WIN32
    const bool same = std::wcscmp(s.name, native) == 0;
#else
    const bool same = std::strcmp(s.name, native) == 0;
#endif
    if (s.used != 0 && same) s.used = 0;
  }
}

#ifdef _WIN32

// Converts a name for a system call; an empty result when it cannot be.
std::wstring wide(const std::string& name) {
  const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, w.data(), n);
  w.pop_back();
  return w;
}

int remove_if_there(const std::string& name) {
  if (DeleteFileW(wide(name).c_str())) return 0;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND ? 0 : errno_of(e);
}

int rename_over(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return errno_of(GetLastError());
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  EnterCriticalSection(&guard);  // never left: the process ends here
  // The temporaries were opened with FILE_SHARE_DELETE, so they can go while
  // the main thread still holds them; they vanish as their handles close,
  // which is done here rather than left to the end of the process.
  for (registry_slot& slot : registry) {
    if (slot.used == 0) continue;
    DeleteFileW(slot.name);
    if (slot.open != nullptr) CloseHandle(slot.open);
  }
  if (lock_handle != nullptr) CloseHandle(lock_handle);
  const char* text = files_in_place != 0 ? after_the_files : changed_nothing;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
            nullptr);
  // The status of a console program ended by Ctrl-C. TerminateProcess, not
  // ExitProcess: the main thread may hold locks of the C runtime.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

#else

int remove_if_there(const std::string& name) {
  return ::unlink(name.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

#endif

}  // namespace

int inspect_target(const std::string& name, target_kind& kind) {
  kind = target_kind::absent;
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : errno_of(e);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return EACCES;
  kind = target_kind::regular;
  return 0;
#else
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISREG(st.st_mode)) {
    kind = target_kind::regular;
    // A file that could not be opened for writing is not replaced either.
    return ::access(name.c_str(), W_OK) == 0 ? 0 : errno;
  }
  if (S_ISFIFO(st.st_mode)) {
    kind = target_kind::fifo;
  } else if (S_ISSOCK(st.st_mode)) {
    kind = target_kind::socket;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    kind = target_kind::device;
  } else {
    kind = target_kind::other;
  }
  return 0;
#endif
}

int create_temporary(const std::string& temporary, const std::string& like, int& fd) {
  fd = -1;
  interrupts_held held;
  registry_slot* slot = nullptr;
  if (const int e = register_name(temporary, slot); e != 0) return e;
#ifdef _WIN32
  (void)like;  // a target that is not read-only has no permission bits to keep
  const HANDLE h = CreateFileW(slot->name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    slot->used = 0;
    return errno_of(GetLastError());
  }
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    DeleteFileW(slot->name);
    slot->used = 0;
    return EMFILE;
  }
  slot->open = h;
#else
  // A stale temporary of a killed run goes; O_EXCL then makes sure that the
  // file written is a new one of this run, not something linked there.
  ::unlink(temporary.c_str());
  fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    slot->used = 0;
    return errno;
  }
  // The replaced file keeps its permissions, as it would have if rewritten.
  struct stat st {};
  if (!like.empty() && ::stat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::fchmod(fd, st.st_mode & 07777);
  }
#endif
  return 0;
}

int write_all(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
  // WriteFile itself: the C runtime reports a disk filled during a write
  // as an invalid argument.
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(h, data, chunk, &n, nullptr)) return errno_of(GetLastError());
    if (n == 0) return ENOSPC;
    data += n;
    size -= n;
  }
  return 0;
#else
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
#endif
}

int close_descriptor(int fd) {
#ifdef _WIN32
  interrupts_held held;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  for (registry_slot& slot : registry) {
    if (slot.open == h) slot.open = nullptr;
  }
  return _close(fd) == 0 ? 0 : errno;
#else
  // Linux closes the descriptor even when close reports EINTR.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
#endif
}

void discard_temporary(const std::string& temporary) {
  interrupts_held held;
  (void)remove_if_there(temporary);
  forget(temporary);
}

namespace {

// Called with interrupts held.
void replace_one(replacement& r) {
  if (r.temporary.empty()) {
    r.error = remove_if_there(r.target);
    return;
  }
  r.error = rename_over(r.temporary, r.target);
  if (r.error != 0) (void)remove_if_there(r.temporary);
  forget(r.temporary);
}

}  // namespace

int put_in_place(const std::string& temporary, const std::string& target) {
  interrupts_held held;
  replacement r{temporary, target};
  replace_one(r);
  return r.error;
}

int remove_file(const std::string& name) {
  interrupts_held held;
  return remove_if_there(name);
}

void commit_replacements(std::vector<replacement>& files) {
  interrupts_held held;
  for (replacement& r : files) replace_one(r);
  files_in_place = 1;
}

void catch_interrupts() {
  files_in_place = 0;
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  action.sa_mask = interrupt_set();  // a second interrupt waits for the first
  for (int sig : interrupt_signals) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
#endif
}

directory_lock::state directory_lock::acquire(int& error) {
  release();
  error = 0;
#ifdef _WIN32
  // Opened without sharing, the lock file keeps every other run out; it is
  // deleted when its handle closes, also when the process is killed.
  const HANDLE h = CreateFileW(L"vtcollect-run.lock", GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                               nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    interrupts_held held;
    handle_ = h;
    lock_handle = h;
    return state::held;
  }
  const DWORD e = GetLastError();
  error = errno_of(e);
  return e == ERROR_SHARING_VIOLATION ? state::busy : state::unavailable;
#else
  // A lock on the directory itself: no file is created for it.
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error = errno;
    return state::unavailable;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return state::held;
  error = errno;
  release();
  return error == EWOULDBLOCK ? state::busy : state::unavailable;
#endif
}

void directory_lock::release() {
#ifdef _WIN32
  interrupts_held held;
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  if (lock_handle == handle_) lock_handle = nullptr;
  handle_ = nullptr;
#else
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
#endif
}

}  // namespace vtcollect
