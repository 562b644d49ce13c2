#include "platform/platform.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace vtcollect {

void prepare_console() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  // A standard stream started closed would hand its descriptor to the first
  // output file, and console text would land in that file: put the null
  // device there instead. Taken in order, each open gets the lowest free one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

standard_input_buffer::int_type standard_input_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  for (;;) {
#ifdef _WIN32
    const int n = _read(fd_, block_.data(), static_cast<unsigned>(block_.size()));
#else
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
#endif
    if (n > 0) {
      setg(block_.data(), block_.data(), block_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    // A standard input that was closed has nothing to give: the end of the
    // input, as the null device that takes its place on POSIX. On Windows it
    // comes as no handle (EBADF) or, under wine, one that cannot be read
    // (EINVAL).
    if (errno == EBADF) return traits_type::eof();
#ifdef _WIN32
    if (errno == EINVAL) return traits_type::eof();
#endif
    error_ = errno != 0 ? errno : EIO;
    return traits_type::eof();
  }
}

}  // namespace vtcollect
