// A fixture that runs each test in a fresh empty directory of its own, made
// current for the test and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support.h"
#include "../temporary_directory.h"

namespace vtcollect {

class scratch_directory_test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
  test_support::temporary_directory dir_;
};

// Every byte of a file; empty when there is no such file.
using test_support::read_file;

// The temporary that `target` is written under while it is open (its name is
// unpredictable): the one name of the current directory that starts with
// "TARGET.vtcollect-"; empty when there is none.
inline std::string temporary_of(const std::string& target) {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(target + ".vtcollect-", 0) != 0) continue;
    EXPECT_TRUE(found.empty()) << "two temporaries of " << target;
    found = name;
  }
  return found;
}

}  // namespace vtcollect
