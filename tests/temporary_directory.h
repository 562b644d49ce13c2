// A fresh empty directory of a test's own, under the system's temporary
// directory, removed with everything in it when the object goes. Made by
// mkdtemp: tests run in parallel processes, and no two may share one.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class temporary_directory {
 public:
  // `prefix` starts the name, to tell whose directory is left behind when a
  // test is killed.
  explicit temporary_directory(std::string_view prefix = "vtcollect-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a directory " + pattern + ": " +
                               std::strerror(errno));
    }
    path_ = pattern;
  }
  ~temporary_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
