// platform.h and file_system.h on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iostream>
#include <new>
#include <random>
#include <string>

#include "platform/console_window.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/run_state.h"
#include "platform/terminal.h"

namespace vtcollect {
namespace {

// The temporaries of the run, for the console control handler, in fixed
// storage. A run has at most eight at a time.
constexpr std::size_t max_temporaries = 16;
constexpr std::size_t max_name = 256;
struct registry_slot {
  volatile LONG used = 0;
  wchar_t name[max_name] = {};
  HANDLE open = nullptr;  // while the temporary is open: closed by the handler
};
registry_slot registry[max_temporaries];

// The console control handler runs on a thread of its own: this section
// makes it wait while the registry changes or the files are put in place.
CRITICAL_SECTION guard;
struct guard_setup {
  guard_setup() { InitializeCriticalSection(&guard); }
} guard_setup_instance;

// The lock file of the run: closed by the handler, so that it is gone when
// the process is.
HANDLE lock_handle = nullptr;

// The thread that runs the program, stopped by the handler while it keeps
// the window open; and whether the handler is installed.
HANDLE main_thread = nullptr;
volatile LONG handler_installed = 0;

// The window's wait (console_window.h), for the handler too: defined below.
bool window_waits();
void end_pending_read();
void start_a_line();
void show_prompt_and_wait();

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

bool native_name(const std::string& name, wchar_t (&out)[max_name]) {
  return MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, out, max_name) != 0;
}

// Converts a name for a system call; an empty result when it cannot be.
std::wstring wide(const std::string& name) {
  const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, w.data(), n);
  w.pop_back();
  return w;
}

void write_error_text(const char* text, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

// Called with the guard held. The temporaries were opened with
// FILE_SHARE_DELETE, so they can go while the main thread still holds them;
// they vanish as their handles close.
void remove_registered() {
  for (registry_slot& slot : registry) {
    if (slot.used == 0) continue;
    DeleteFileW(slot.name);
    if (slot.open != nullptr) CloseHandle(slot.open);
    slot.open = nullptr;
    slot.used = 0;
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  EnterCriticalSection(&guard);  // never left: the process ends here
  // Stopped, the main thread can neither go on after the interrupted read
  // nor end the process under the wait below.
  if (main_thread != nullptr) SuspendThread(main_thread);
  remove_registered();
  if (lock_handle != nullptr) CloseHandle(lock_handle);
  // A window opened for the program alone stays until its message is read;
  // a closed window has nothing left to show.
  const bool waits = event != CTRL_CLOSE_EVENT && window_waits();
  if (waits) {
    end_pending_read();
    start_a_line();  // not after the question that was interrupted
  }
  const char* text = run_state::interrupt_line();
  write_error_text(text, std::strlen(text));
  if (waits) show_prompt_and_wait();
  // The status of a console program ended by Ctrl-C. TerminateProcess, not
  // ExitProcess: the main thread may hold locks of the C runtime.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// As on POSIX: a std::terminate is the C++ runtime out of memory, unless
// another exception is active.
[[noreturn]] void on_terminate() {
  if (run_state::terminate_for_memory()) {
    report_out_of_memory();
    TerminateProcess(GetCurrentProcess(), 1);
  }
  EnterCriticalSection(&guard);
  remove_registered();
  std::abort();
}

// Six characters nobody can plan for, from the system's random source mixed
// with the clock and the process.
std::string random_part() {
  static std::uint64_t state = [] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) ^
                         (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
    try {
      std::random_device device;
      seed ^= (static_cast<std::uint64_t>(device()) << 16) ^ device();
    } catch (const std::exception&) {
      // the clock and the process alone
    }
    return seed;
  }();
  // splitmix64
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return run_state::name_characters(z ^ (z >> 31));
}

}  // namespace

// ---- platform.h

// The system's heap keeps what is freed for the process.
void keep_freed_memory() {}

void prepare_console() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::set_terminate(on_terminate);
  // For the console handler: to stop this thread, and to cancel its read.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread,
                  THREAD_SUSPEND_RESUME | THREAD_TERMINATE, FALSE, 0);
  // In a window that waits, Ctrl-C must not end the program unseen before a
  // run claims its directory (or in a run that never does: a dry run).
  if (window_waits()) {
    handler_installed = 1;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

standard_input_buffer::int_type standard_input_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  for (;;) {
    const int n = _read(fd_, block_.data(), static_cast<unsigned>(block_.size()));
    if (n > 0) {
      setg(block_.data(), block_.data(), block_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    // A standard input that was closed has nothing to give: it comes as no
    // handle (EBADF) or, under wine, one that cannot be read (EINVAL).
    if (errno == EBADF || errno == EINVAL) return traits_type::eof();
    error_ = errno != 0 ? errno : EIO;
    return traits_type::eof();
  }
}

// ---- file_system.h

int inspect_target(const std::string& name, target_kind& kind, target_bar& bar) {
  kind = target_kind::absent;
  bar = target_bar::none;
  const std::wstring native = wide(name);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : errno_of(e);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return EACCES;
  kind = target_kind::regular;
  // A file that another program holds open without letting it go cannot be
  // replaced: the rename at the end would fail.
  const HANDLE h = CreateFileW(native.c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  CloseHandle(h);
  return 0;
}

int check_directory_writable() {
  // A file that is gone as its handle closes, also if the process is killed.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = wide("vtcollect-check.vtcollect-" + random_part());
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return 0;
    }
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return errno_of(e);
  }
  return EEXIST;
}

int create_temporary(const std::string& name, const std::string&, int& fd, int& mode_error) {
  fd = -1;
  mode_error = 0;  // a target that is not read-only has no permission bits to keep
  interrupts_held held;
  registry_slot* slot = nullptr;
  for (registry_slot& s : registry) {
    if (s.used == 0) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) return EMFILE;
  if (!native_name(name, slot->name)) return ENAMETOOLONG;
  const HANDLE h = CreateFileW(slot->name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : errno_of(e);
  }
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    DeleteFileW(slot->name);
    return EMFILE;
  }
  slot->open = h;
  slot->used = 1;
  return 0;
}

unsigned earlier_mode(const std::string&) { return 0; }

std::string random_characters() { return random_part(); }

int write_all(int fd, const char* data, std::size_t size) {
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
}

int sync_and_close(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const int synced =
      h == INVALID_HANDLE_VALUE ? EBADF : FlushFileBuffers(h) ? 0 : errno_of(GetLastError());
  const int closed = close_descriptor(fd);
  return synced != 0 ? synced : closed;
}

int sync_file(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  return FlushFileBuffers(h) ? 0 : errno_of(GetLastError());
}

int close_descriptor(int fd) {
  interrupts_held held;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  for (registry_slot& slot : registry) {
    if (slot.open == h) slot.open = nullptr;
  }
  return _close(fd) == 0 ? 0 : errno;
}

int discard_temporary(const std::string& temporary) {
  interrupts_held held;
  wchar_t native[max_name];
  if (!native_name(temporary, native)) return ENAMETOOLONG;
  int error = 0;
  if (!DeleteFileW(native)) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) error = errno_of(e);
  }
  for (registry_slot& s : registry) {
    if (s.used != 0 && std::wcscmp(s.name, native) == 0) s.used = 0;
  }
  return error;
}

int remove_file(const std::string& name) {
  if (DeleteFileW(wide(name).c_str())) return 0;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND ? 0 : errno_of(e);
}

int link_name(const std::string& existing, const std::string& name) {
  if (CreateHardLinkW(wide(name).c_str(), wide(existing).c_str(), nullptr)) return 0;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : errno_of(e);
}

int rename_over(const std::string& from, const std::string& to) {
  interrupts_held held;
  // Write-through: the rename is on the disk when the call returns.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return errno_of(GetLastError());
  }
  wchar_t native[max_name];
  if (native_name(from, native)) {
    for (registry_slot& s : registry) {
      if (s.used != 0 && std::wcscmp(s.name, native) == 0) s.used = 0;
    }
  }
  return 0;
}

int publish_name(const std::string& from, const std::string& to, int& left) {
  left = 0;  // a move leaves no first name
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : errno_of(e);
}

file_facts facts_of(const std::string& name) {
  file_facts f;
  // The link itself, not what it points to; a directory opens too.
  const HANDLE h = CreateFileW(wide(name).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) f.error = errno_of(e);
    return f;
  }
  BY_HANDLE_FILE_INFORMATION info {};
  const BOOL known = GetFileInformationByHandle(h, &info);
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (!known) {
    f.error = EIO;
    return f;
  }
  f.present = true;
  const DWORD a = info.dwFileAttributes;
  f.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? file_facts::type::link
           : (a & FILE_ATTRIBUTE_DIRECTORY) != 0   ? file_facts::type::directory
           : type == FILE_TYPE_DISK                ? file_facts::type::regular
                                                   : file_facts::type::other;
  f.identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) + 1;
  // NTFS gives a file created at a name just freed the creation time of the
  // file that was there (tunnelling); its file index, whose high bits count
  // the reuses of a record, tells the two apart.
  auto ticks = [](const FILETIME& t) {
    return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  };
  f.born = ticks(info.ftCreationTime);
  f.changed = ticks(info.ftLastWriteTime);
  return f;
}

std::uint32_t runner_account() { return 0; }

int read_bounded(const std::string& name, std::size_t limit, std::string& text,
                 std::uint32_t& owner) {
  text.clear();
  owner = 0;
  const HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  BY_HANDLE_FILE_INFORMATION info {};
  int error = 0;
  if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK) {
    error = EINVAL;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ELOOP;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EINVAL;
  } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    error = EFBIG;
  }
  char block[4096];
  while (error == 0) {
    DWORD n = 0;
    if (!ReadFile(h, block, sizeof block, &n, nullptr)) error = errno_of(GetLastError());
    if (error != 0 || n == 0) break;
    text.append(block, n);
    if (text.size() > limit) error = EFBIG;
  }
  CloseHandle(h);
  return error;
}

int read_untrusted(const std::string& name, std::size_t limit, std::string& text,
                   file_kind& kind) {
  text.clear();
  kind = file_kind::absent;
  // A directory opens only with backup semantics; a pipe or a device opens
  // at once or fails, and is looked at, not read.
  const HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const int error = errno_of(GetLastError());
    if (error != ENOENT) kind = file_kind::other;
    return error;
  }
  // Closed however the read ends, a lack of memory included.
  struct closer {
    HANDLE h;
    ~closer() { CloseHandle(h); }
  } const closed{h};
  BY_HANDLE_FILE_INFORMATION info {};
  int error = 0;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
      if (!GetFileInformationByHandle(h, &info)) {
        kind = file_kind::other;
        error = errno_of(GetLastError());
      } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = file_kind::directory;
        error = EINVAL;
      } else {
        kind = file_kind::regular;
        const std::uint64_t size =
            static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
        if (size > limit) error = EFBIG;
      }
      break;
    case FILE_TYPE_PIPE:
      kind = file_kind::fifo;
      error = EINVAL;
      break;
    case FILE_TYPE_CHAR:
      kind = file_kind::device;
      error = EINVAL;
      break;
    default:
      kind = file_kind::other;
      error = EINVAL;
      break;
  }
  char block[1 << 16];
  while (error == 0) {
    DWORD n = 0;
    if (!ReadFile(h, block, sizeof block, &n, nullptr)) error = errno_of(GetLastError());
    if (error != 0 || n == 0) break;
    text.append(block, n);
    if (text.size() > limit) error = EFBIG;  // grown since it was looked at
  }
  if (error != 0) text.clear();
  return error;
}

int create_exclusive(const std::string& name, int& fd) {
  fd = -1;
  const HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    DeleteFileW(wide(name).c_str());
    return EMFILE;
  }
  return 0;
}

int append_to_file(const std::string& name, const char* text, std::size_t size) {
  const HANDLE h = CreateFileW(wide(name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  int error = 0;
  DWORD n = 0;
  if (!WriteFile(h, text, static_cast<DWORD>(size), &n, nullptr)) {
    error = errno_of(GetLastError());
  } else if (n != size) {
    error = ENOSPC;
  } else if (!FlushFileBuffers(h)) {
    error = errno_of(GetLastError());
  }
  CloseHandle(h);
  return error;
}

// Each rename is written through; a directory has nothing more to flush.
int flush_directory() { return 0; }

interrupts_deferred::interrupts_deferred() { EnterCriticalSection(&guard); }
interrupts_deferred::~interrupts_deferred() { LeaveCriticalSection(&guard); }

void catch_interrupts() {
  run_state::claimed = 1;
  run_state::files_in_place = 0;
  if (handler_installed != 0) return;
  handler_installed = 1;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void report_out_of_memory() {
  interrupts_held held;
  remove_registered();
  run_state::write_out_of_memory_report(write_error_text);
}

// The lock file is held open without sharing, by a run that could create it.
const char* directory_lock::holders() { return nullptr; }

directory_lock::state directory_lock::acquire(int& error) {
  release();
  error = 0;
  // Opened without sharing, the lock file keeps every other run out; it is
  // deleted when its handle closes, also when the process is killed.
  const HANDLE h = CreateFileW(L"vtcollect-run.lock", GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                               nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    interrupts_held held;
    native_ = reinterpret_cast<std::intptr_t>(h);
    lock_handle = h;
    return state::held;
  }
  const DWORD e = GetLastError();
  error = errno_of(e);
  return e == ERROR_SHARING_VIOLATION ? state::busy : state::unavailable;
}

void directory_lock::release() {
  interrupts_held held;
  const HANDLE h = reinterpret_cast<HANDLE>(native_);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (lock_handle == h) lock_handle = nullptr;
  native_ = -1;
}

}  // namespace vtcollect

// Whether a standard stream is a terminal (terminal.h), and the wait of a
// console window opened for the program alone (console_window.h).
namespace vtcollect {

bool is_terminal(int fd) {
  // _isatty is also true for the NUL device; only a console has a mode.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool console_shows_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

console_attachment this_console() {
  console_attachment console;
  // The count comes back even when the list does not fit; 0 without a console.
  DWORD ids[4];
  console.processes = GetConsoleProcessList(ids, 4);
  console.input_is_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  console.output_is_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  return console;
}

bool window_waits() { return waits_for_enter(this_console()); }

// These two use system calls only, no allocation: the console control
// handler runs them while the main thread, stopped anywhere, may hold the
// locks of the heap and the C runtime.

// The stopped main thread may be waiting for a line of the console: that
// read would take the keys of the wait (and under wine no cancel reaches
// it). An Enter put into the console's input ends it; the thread stays
// stopped, and the wait then discards whatever is left.
void end_pending_read() {
  if (main_thread != nullptr) CancelSynchronousIo(main_thread);
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  INPUT_RECORD enter[2] = {};
  for (int i = 0; i < 2; ++i) {
    enter[i].EventType = KEY_EVENT;
    enter[i].Event.KeyEvent.bKeyDown = i == 0;
    enter[i].Event.KeyEvent.wRepeatCount = 1;
    enter[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    enter[i].Event.KeyEvent.uChar.AsciiChar = '\r';
  }
  DWORD written = 0;
  WriteConsoleInputA(in, enter, 2, &written);
  CloseHandle(in);
}

// A line break on the console, only where the last output left the cursor
// inside a line.
void start_a_line() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen;
  DWORD written = 0;
  if (GetConsoleScreenBufferInfo(out, &screen) && screen.dwCursorPosition.X != 0) {
    WriteConsoleA(out, "\r\n", 2, &written, nullptr);
  }
}

// Shows close_prompt on a line of its own and waits for Enter.
void show_prompt_and_wait() {
  start_a_line();
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteConsoleA(out, close_prompt.data(), static_cast<DWORD>(close_prompt.size()), &written,
                nullptr);

  // The console itself, whatever standard input has left: the run may have
  // read it to its end (Ctrl-Z).
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  const bool had_mode = GetConsoleMode(in, &mode) != 0;
  // Keys typed ahead during the run do not close the window unseen. Each key
  // is read as it comes; Ctrl-C closes it too, as a key rather than as an
  // interrupt, which would report the run as interrupted.
  FlushConsoleInputBuffer(in);
  SetConsoleMode(in, 0);
  char key = 0;
  DWORD got = 0;
  while (ReadConsoleA(in, &key, 1, &got, nullptr) && got == 1 && key != '\r' && key != '\n' &&
         key != '\x03') {
  }
  if (had_mode) SetConsoleMode(in, mode);
  CloseHandle(in);
}

}  // namespace

void hold_window_until_enter() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (window_waits()) show_prompt_and_wait();
}

}  // namespace vtcollect
