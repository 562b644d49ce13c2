// The largest plan the dialogue accepts, run in-process from the dialogue to
// the last file, against the bare cost of writing the same files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "run/run_sequence.h"

namespace fs = std::filesystem;

namespace {

// 90 to 370 K with the step just below 0.1 K that gives 2801 points, the most
// the dialogue accepts (0.1 itself is slightly above 0.1 in single precision
// and gives 2800); phi/chi scans, which write the longest blocks; shutdown,
// execution and indexation chosen (phi/chi scans have no processing).
constexpr char largest_plan[] =
    "largest\n90\n370\n0.09999\n360\n2\n40\n120\n293\ny\ny\n1\n";

// A scratch directory that is the current directory while it lives.
class scratch_directory {
 public:
  scratch_directory()
      : previous_(fs::current_path()),
        path_(fs::temp_directory_path() / ("vtcollect-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~scratch_directory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

bool run_once() {
  std::istringstream in(largest_plan);
  std::ostringstream out, err;
  return vtcollect::run(in, out, err) == vtcollect::exit_status::success;
}

// Every file in the current directory: name -> bytes.
std::map<std::string, std::string> files_here() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    files[entry.path().filename().string()] = s.str();
  }
  return files;
}

std::int64_t total_size(const std::map<std::string, std::string>& files) {
  std::int64_t n = 0;
  for (const auto& [name, bytes] : files) n += static_cast<std::int64_t>(bytes.size());
  return n;
}

void BM_whole_run_largest_plan(benchmark::State& state) {
  scratch_directory dir;
  if (!run_once()) {
    state.SkipWithError("the run did not end normally");
    return;
  }
  const std::int64_t bytes = total_size(files_here());
  for (auto _ : state) {
    if (!run_once()) {
      state.SkipWithError("the run did not end normally");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_whole_run_largest_plan)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written the way the program writes them, an
// unbuffered stream fed in 8192-byte pieces.
void BM_write_same_files_only(benchmark::State& state) {
  scratch_directory dir;
  if (!run_once()) {
    state.SkipWithError("the run did not end normally");
    return;
  }
  const std::map<std::string, std::string> files = files_here();
  for (auto _ : state) {
    for (const auto& [name, bytes] : files) {
      std::FILE* f = std::fopen(name.c_str(), "wb");
      std::setvbuf(f, nullptr, _IONBF, 0);
      for (std::size_t at = 0; at < bytes.size(); at += 8192) {
        std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(8192, bytes.size() - at), f);
      }
      std::fclose(f);
    }
  }
  state.SetBytesProcessed(state.iterations() * total_size(files));
  state.counters["file_bytes"] = static_cast<double>(total_size(files));
}
BENCHMARK(BM_write_same_files_only)->Unit(benchmark::kMillisecond);

}  // namespace
