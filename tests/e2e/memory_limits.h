// What the tests that run the program under an address-space limit share:
// whether such a limit can be tested here, and where to start the limits.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "harness.h"

namespace e2e {

// The program is built as these tests are: with AddressSanitizer it reserves
// terabytes of address space, and no address-space limit lets it start.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif
#else
inline constexpr bool address_sanitizer = false;
#endif

// Why a memory limit cannot be tested here; empty when it can.
inline std::string memory_limit_untestable() {
  if (has_launcher()) return "ulimit would bind the launcher, not the program";
  if (address_sanitizer) return "AddressSanitizer reserves more address space than any limit";
  return "";
}

// The address space (KiB) the program holds while it waits for its first
// answer; 0 when /proc does not tell.
inline std::uintmax_t peak_at_first_question_kib() {
  scratch_directory dir;
  live_run run(dir.work());
  if (!run.wait_for_output(" >>> Experiment label")) return 0;
  std::ifstream status("/proc/" + std::to_string(run.pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7));
  }
  return 0;
}

}  // namespace e2e
