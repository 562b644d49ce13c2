// A real full disk for the tests: a tmpfs mounted on a directory and filled
// until a chosen number of pages is left free. Mounting needs root (CI runs
// as root); where it is refused, available() says why and the test skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temporary_directory.h"

class small_tmpfs {
 public:
  static constexpr std::uintmax_t page = 4096;

  // Empty when a tmpfs can be mounted here; otherwise the reason it cannot.
  static const std::string& unavailable() {
    static const std::string reason = [] {
      const test_support::temporary_directory where("tmpfs-probe");
      small_tmpfs probe(where.path(), 4 * page);
      std::string why = probe.why_not();
      probe.unmount();
      return why.empty() ? why : "a small tmpfs cannot be mounted (" + why + ")";
    }();
    return reason;
  }

  // Mounts a tmpfs of `bytes` on `where`, an existing directory; with
  // MS_RDONLY in `flags`, one where no file can be created; `more` adds
  // mount options ("nr_inodes=64").
  small_tmpfs(std::filesystem::path where, std::uintmax_t bytes, unsigned long flags = 0,
              const std::string& more = "")
      : where_(std::move(where)) {
    const std::string options =
        "size=" + std::to_string(bytes) + ",mode=0755" + (more.empty() ? "" : "," + more);
    if (::mount("tmpfs", where_.c_str(), "tmpfs", flags, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = "mount: " + std::string(std::strerror(errno));
    }
  }
  small_tmpfs(const small_tmpfs&) = delete;
  small_tmpfs& operator=(const small_tmpfs&) = delete;
  ~small_tmpfs() { unmount(); }

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

  // Detached even while a process still works in it.
  void unmount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

  // Creates empty files until exactly `inodes` inodes stay free, in the
  // subdirectory out of sight of the tests.
  bool leave_free_inodes(std::uintmax_t inodes) {
    const std::filesystem::path dir = where_ / ".filling";
    std::filesystem::create_directories(dir);
    std::vector<std::string> made;
    for (;;) {
      const std::string name = (dir / ("i" + std::to_string(fills_++))).string();
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) {
        if (errno != ENOSPC) return fail("open " + name);
        break;
      }
      ::close(fd);
      made.push_back(name);
    }
    for (std::uintmax_t i = 0; i < inodes; ++i) {
      if (made.empty()) return fail("too few inodes to free");
      ::unlink(made.back().c_str());
      made.pop_back();
    }
    return true;
  }

  std::uintmax_t free_pages() const {
    struct statvfs s {};
    if (::statvfs(where_.c_str(), &s) != 0) return 0;
    return s.f_bavail * s.f_frsize / page;
  }

  // Fills the file system until exactly `pages` pages stay free. The filling
  // lies in a subdirectory, out of sight of the tests that list the files.
  bool leave_free_pages(std::uintmax_t pages) {
    const std::filesystem::path dir = where_ / ".filling";
    std::filesystem::create_directories(dir);
    const std::string name = (dir / std::to_string(fills_++)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return fail("open " + name);
    const std::vector<char> block(64 * 1024, 'f');
    std::uintmax_t size = 0;
    for (std::size_t chunk = block.size(); chunk >= page;) {
      const ssize_t n = ::write(fd, block.data(), chunk);
      if (n > 0) {
        size += static_cast<std::uintmax_t>(n);
      } else if (n < 0 && errno == ENOSPC) {
        chunk /= 2;  // down to single pages, to fill the last one too
      } else {
        ::close(fd);
        return fail("write " + name);
      }
    }
    const bool cut = size >= pages * page &&
                     ::ftruncate(fd, static_cast<off_t>(size - pages * page)) == 0;
    ::close(fd);
    if (!cut) return fail("cannot leave " + std::to_string(pages) + " pages free");
    if (free_pages() != pages) {
      return fail(std::to_string(free_pages()) + " pages free, not " + std::to_string(pages));
    }
    return true;
  }

 private:
  bool fail(const std::string& what) {
    why_not_ = what + ": " + std::strerror(errno);
    return false;
  }

  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_not_;
  int fills_ = 0;
};
