// Runs on a real full disk: the working directory is a small tmpfs, filled
// until a chosen number of pages is free once the files placed before the
// run are there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../small_tmpfs.h"
#include "harness.h"

namespace e2e {

// Pages of 4096 bytes that a file of these bytes takes on a tmpfs.
inline std::uintmax_t pages_of(const std::string& bytes) {
  return (bytes.size() + small_tmpfs::page - 1) / small_tmpfs::page;
}

// Options for a run with `free_pages` pages free on its disk. Tests first
// skip when small_tmpfs::unavailable() says why a tmpfs cannot be had.
inline run_options on_full_disk(std::uintmax_t free_pages,
                                std::map<std::string, std::string> files_before = {}) {
  auto disk = std::make_shared<std::unique_ptr<small_tmpfs>>();
  run_options options;
  options.prepare = [disk, free_pages, files_before](const std::filesystem::path& work) {
    *disk = std::make_unique<small_tmpfs>(work, 32u << 20);
    ASSERT_TRUE((*disk)->mounted()) << (*disk)->why_not();
    for (const auto& [name, bytes] : files_before) {
      std::ofstream(work / name, std::ios::binary) << bytes;
    }
    ASSERT_TRUE((*disk)->leave_free_pages(free_pages)) << (*disk)->why_not();
  };
  options.finish = [disk](const std::filesystem::path&) { disk->reset(); };
  return options;
}

}  // namespace e2e
