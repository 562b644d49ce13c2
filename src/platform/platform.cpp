#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <fcntl.h>

#include <cerrno>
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

}  // namespace vtcollect
