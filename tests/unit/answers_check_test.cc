// What the files beside an answer record prove of its answers: over random
// plans whose values have a third decimal that the record rounds away, the
// files prove values that give them again byte for byte, also where only
// several values together give them.
#include "answers/answers_check.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "answers/repeated_answers.h"
#include "companion_files/input_file_reader.h"
#include "run/run_sequence.h"
#include "scratch_directory.h"

namespace vtcollect::answers_check_test {
namespace {

namespace fs = std::filesystem;

// Answers within the dialogue's ranges, each real with a third decimal more
// often than not; series rising, falling or of one point, of at most 150
// points, with steps from 0.01 K that fit their field; every option.
class random_plans {
 public:
  explicit random_plans(unsigned seed) : random_(seed) {}

  std::string next() {
    const int initial = thousandths(90'000, 370'000);
    const int final = pick(10) == 0 ? initial : thousandths(90'000, 370'000);
    const int span = std::abs(final - initial);
    // At most 150 points, at least 10 mK a step, at most 99.99 K.
    const int smallest = std::max(10, span / 149 + 1);
    const int step = thousandths(smallest, std::min(99'990, std::max(smallest, span + 1'000)));
    std::string a = "p\n" + text(initial) + "\n" + text(final) + "\n" +
                    (pick(2) == 0 ? "-" : "") + text(step) + "\n";
    a += text(thousandths(1'000, 360'000)) + "\n";
    const bool omega = pick(2) == 0;
    a += std::string(omega ? "1" : "2") + "\n" + text(thousandths(25'000, 165'000)) + "\n";
    if (omega) {
      a += text(thousandths(500, 2'000)) + "\n" + text(thousandths(5'000, 90'000)) + "\n";
    }
    a += text(thousandths(1'000, 120'000)) + "\n" + text(thousandths(90'000, 370'000)) + "\n";
    a += std::string(pick(2) == 0 ? "y" : "n") + "\n" + (pick(2) == 0 ? "y" : "n") + "\n";
    a += std::to_string(pick(3)) + "\n";
    if (omega) a += pick(2) == 0 ? "y\nP1\n" : "n\n";
    return a;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // In [low, high]; a whole hundredth two times in five.
  int thousandths(int low, int high) {
    int t = std::uniform_int_distribution<int>(low, high)(random_);
    if (pick(5) < 2 && t - t % 10 >= low) t -= t % 10;
    return t;
  }

  static std::string text(int t) {
    char chars[32];
    std::snprintf(chars, sizeof chars, "%d.%03d", t / 1000, t % 1000);
    return chars;
  }

  std::mt19937 random_;
};

// Each test in a fresh directory on a tmpfs where there is one: a run
// flushes its files to the disk, which a tmpfs does at once.
class AnswersCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vtcollect-answers-check.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  // Runs `answers` as from a pipe and takes away every file it left.
  static std::map<std::string, std::string> run_collecting(const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out, err;
    EXPECT_EQ(run(in, out, err), exit_status::success) << err.str();
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      files[name] = read_file(name);
      fs::remove(name);
    }
    return files;
  }

 private:
  fs::path previous_;
  fs::path directory_;
};

unsigned test_seed() {
  if (const char* given = std::getenv("VTCOLLECT_TEST_SEED")) {
    return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  }
  return std::random_device{}();
}

// Every plan's files prove answers that give them again, byte for byte;
// "nothing proves" is never said. Plans whose values the files had to
// give a third decimal are most of them, and among them plans where two
// values or more had to change together.
TEST_F(AnswersCheck, RandomPlansWithThirdDecimalsAreProven) {
  const unsigned seed = test_seed();
  std::cout << "[ seed     ] " << seed << " (VTCOLLECT_TEST_SEED repeats it)\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  random_plans plans(seed);
  constexpr int count = 300;
  int with_values = 0;
  int with_several = 0;
  for (int i = 0; i < count; ++i) {
    const std::string answers = plans.next();
    SCOPED_TRACE(answers);
    const std::map<std::string, std::string> original = run_collecting(answers);
    ASSERT_TRUE(original.contains("TK_input"));
    const input_file_reading reading = read_input_file(original.at("TK_input"));
    ASSERT_TRUE(reading.ok()) << reading.problem;
    std::vector<file_beside> beside;
    for (const auto& [name, bytes] : original) {
      if (name != "TK_input") beside.push_back({name, "'" + name + "'", bytes});
    }
    const checked_answers c = check_files_beside(reading.answers, repeat_answers(reading.answers),
                                                 beside, "'TK_input'");
    EXPECT_TRUE(c.agree);
    for (const std::string& line : c.said) {
      EXPECT_NE(line.find("which gives the files beside it again"), std::string::npos) << line;
    }
    with_values += c.said.empty() ? 0 : 1;
    with_several += c.said.size() >= 2 ? 1 : 0;
    std::string again;
    for (const std::string& line : c.answers.lines) again += line + "\r\n";
    ASSERT_EQ(run_collecting(again), original) << again;
  }
  std::cout << "[ proven   ] " << with_values << " plans by values with a third decimal, "
            << with_several << " of them by two or more\n";
  EXPECT_GT(with_values, count / 3);
  EXPECT_GT(with_several, count / 20);
}

}  // namespace
}  // namespace vtcollect::answers_check_test
