// The answers that repeat a recorded run: their order, their form, their
// comments, what the record could not give back, and the files they give.
#include "answers/repeated_answers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../expected_files.h"
#include "run/run_sequence.h"
#include "scratch_directory.h"

namespace vtcollect::repeated_answers_test {
namespace {

using enum question_id;

// The answers of the README's example run, as TK_input records them.
recorded_answers omega_run() {
  recorded_answers r;
  r[label] = fixed_text<16>("Omega 100-300 K");
  kappa_ccd_module& v = r.values;
  v.t_initial = 100;
  v.t_final = 300;
  v.t_step = 20;
  v.ramp_speed = 120;
  v.omega_scans = 1;
  v.detector_distance = 40;
  v.frame_width = 1;
  v.scan_width = 30;
  v.time_per_frame = 20;
  v.t_ending = 293;
  v.shutdown_temperature = 1;
  v.execute_scans = 1;
  v.cell_method = 1;
  v.continue_process = 1;
  r[space_group] = fixed_text<16>("P21/c");
  return r;
}

// Every comment starts in column 19, after at least one blank; the space
// group, read as a whole line, has none.
TEST(RepeatedAnswers, OmegaRunInTheOrderOfTheDialogue) {
  const repeated_answers a = repeat_answers(omega_run());
  EXPECT_EQ(a.lines, expected_answers::example_run);
  EXPECT_TRUE(a.losses.empty());
  // Every question asked, in the table's order.
  EXPECT_EQ(a.asked, (std::vector<question_id>{label, t_initial, t_final, t_step, ramp_speed,
                                               scan_type, detector_distance, frame_width,
                                               scan_width, time_per_frame, t_ending, shutdown,
                                               execute, cell_method, continue_process,
                                               space_group}));
}

// Phi/chi scans skip the widths and the continue question; without
// processing there is no space group.
TEST(RepeatedAnswers, PhiChiRunSkipsWhatItNeverAsks) {
  recorded_answers r = omega_run();
  r.values.omega_scans = 0;
  r.values.frame_width = 0;
  r.values.scan_width = 0;
  r.values.t_step = -50;
  r.values.continue_process = 0;
  r.values.shutdown_temperature = 0;
  r.values.cell_method = 0;
  const repeated_answers a = repeat_answers(r);
  ASSERT_EQ(a.lines.size(), 12u);
  EXPECT_EQ(a.lines[3], "-50               ! temperature step (K)");
  EXPECT_EQ(a.lines[5], "2                 ! scan type (1: omega scans, 2: phi/chi scans)");
  EXPECT_EQ(a.lines[7], "20                ! time per frame (1-120 s)");
  EXPECT_EQ(a.lines[9], "n                 ! shut the temperature controller down (y/n)");
  EXPECT_EQ(a.lines[11],
            "0                 ! cell determination (0: none, 1: DENZOINDEX, 2: ROTINDEX)");
  // Each line names its question: the time per frame follows the distance.
  EXPECT_EQ(a.asked, (std::vector<question_id>{label, t_initial, t_final, t_step, ramp_speed,
                                               scan_type, detector_distance, time_per_frame,
                                               t_ending, shutdown, execute, cell_method}));
}

TEST(RepeatedAnswers, ValuesAsTypedWithoutTrailingZeros) {
  struct {
    float value;
    const char* typed;
  } const cases[] = {
      {100, "100"}, {0.5f, "0.5"}, {7.5f, "7.5"}, {0.13f, "0.13"}, {-50, "-50"},
      {0, "0"},     {99.99f, "99.99"}, {120, "120"}, {0.7f, "0.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    recorded_answers r = omega_run();
    r.values.t_step = c.value;
    const std::string line = repeat_answers(r).lines[3];
    EXPECT_EQ(line.substr(0, line.find(' ')), c.typed);
  }
}

// The label is quoted whole, blanks and all, an apostrophe doubled; the
// comment moves right when the label is longer than its column.
TEST(RepeatedAnswers, LabelQuoted) {
  struct {
    const char* recorded;
    const char* line;
  } const cases[] = {
      {"Si crystal", "'Si crystal'      ! experiment label"},
      {"Bob's crystal", "'Bob''s crystal'  ! experiment label"},
      {"  indented", "'  indented'      ! experiment label"},
      {"''''", "''''''''''        ! experiment label"},
      {"0123456789ABCDE", "'0123456789ABCDE' ! experiment label"},
      {"It's 16 chars ok", "'It''s 16 chars ok' ! experiment label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    recorded_answers r = omega_run();
    r[label] = fixed_text<16>(c.recorded);
    EXPECT_EQ(repeat_answers(r).lines[0], c.line);
  }
}

// A space group keeps its blanks before the symbol and inside it.
TEST(RepeatedAnswers, SpaceGroupStandsAlone) {
  recorded_answers r = omega_run();
  r[space_group] = fixed_text<16>(" P 21 21 21");
  EXPECT_EQ(repeat_answers(r).lines.back(), " P 21 21 21");
  r.values.continue_process = 0;
  const repeated_answers a = repeat_answers(r);
  EXPECT_EQ(a.lines.size(), 15u);
  EXPECT_EQ(a.lines.back(), "n                 ! continue with the automatic processing (y/n)");
}

// What TK_input cannot give back is said, naming its record and the line.
TEST(RepeatedAnswers, SaysWhatTheRecordLost) {
  struct loss_case {
    const char* what;
    recorded_answers record;
    std::size_t line;  // from 0
    std::string answer;
    std::string loss;
  };
  recorded_answers sixteen = omega_run();
  sixteen[label] = fixed_text<16>("Omega 100-300 K,");
  // Its 15th character a blank, its 16th not: all 16 are used all the same.
  recorded_answers sixteen_with_blank = omega_run();
  sixteen_with_blank[label] = fixed_text<16>("Crystal at 150 K");
  recorded_answers never_given = omega_run();
  never_given[label] = fixed_text<16>();
  recorded_answers blank = omega_run();
  blank[label] = fixed_text<16>("");
  recorded_answers rising_wide = omega_run();
  rising_wide.too_wide[static_cast<std::size_t>(t_step)] = true;
  // Falling by 50 K: any step of -100 K or below gives the one point.
  recorded_answers falling_short = omega_run();
  falling_short.values.t_initial = 150;
  falling_short.values.t_final = 100;
  falling_short.too_wide[static_cast<std::size_t>(t_step)] = true;
  // Falling by 200 K: -100 gives 3 points, -150 two, -250 one.
  recorded_answers falling_long = omega_run();
  falling_long.values.t_initial = 300;
  falling_long.values.t_final = 100;
  falling_long.too_wide[static_cast<std::size_t>(t_step)] = true;
  // At the edge: a step shown as ****** is -99.995 K or below. Falling by
  // 99.99 K, even -99.995 leaves the second point below the final one;
  // falling by 100 K, -99.995 and -100 both give two points.
  recorded_answers falling_just_short = falling_short;
  falling_just_short.values.t_initial = 199.99f;
  recorded_answers falling_by_100 = falling_short;
  falling_by_100.values.t_initial = 200;
  recorded_answers no_step = omega_run();
  no_step.values.t_step = 0;
  const loss_case cases[] = {
      {"a label that fills its 16 characters", sixteen, 0,
       "'Omega 100-300 K,' ! experiment label",
       "record 1 keeps the first 16 characters of the label and all are used: if it was "
       "longer, complete it on line 1"},
      {"a label of 16 whose 15th character is a blank", sixteen_with_blank, 0,
       "'Crystal at 150 K' ! experiment label",
       "record 1 keeps the first 16 characters of the label and all are used: if it was "
       "longer, complete it on line 1"},
      // A comma again, not the default label, which a run writes otherwise.
      {"a label never given", never_given, 0, ",                 ! experiment label",
       "record 1 holds no label: the run took a comma for it, and its files carry 64 code-0 "
       "characters for the label; line 1 gives the comma again, which a plain run takes as "
       "that run did and --batch refuses"},
      {"a label of blanks", blank, 0, "''                ! experiment label",
       "record 1 holds 16 blanks, the start of a label whose rest is lost; line 1 gives '', the "
       "default label"},
      {"a wide step of a rising series", rising_wide, 3, "1000              ! temperature step (K)",
       "record 4 shows the temperature step as ******; any step that wide gives the one point "
       "at the initial temperature, as 1000 on line 4 does"},
      {"a wide step of a short falling series", falling_short, 3,
       "-100              ! temperature step (K)",
       "record 4 shows the temperature step as ******; any step that wide gives the one point "
       "at the initial temperature, as -100 on line 4 does"},
      {"a wide step of a long falling series", falling_long, 3,
       "******            ! temperature step (K)",
       "record 4 shows the temperature step as ******: its value is lost (-100 K or below); "
       "write it on line 4 instead of the asterisks"},
      {"a wide step of a series falling by 99.99 K", falling_just_short, 3,
       "-100              ! temperature step (K)",
       "record 4 shows the temperature step as ******; any step that wide gives the one point "
       "at the initial temperature, as -100 on line 4 does"},
      {"a wide step of a series falling by 100 K", falling_by_100, 3,
       "******            ! temperature step (K)",
       "record 4 shows the temperature step as ******: its value is lost (-100 K or below); "
       "write it on line 4 instead of the asterisks"},
      {"a step of 0", no_step, 3, "0                 ! temperature step (K)",
       "record 4: the temperature step is 0, so the run had no temperature point; --batch "
       "refuses such a step (line 4)"},
  };
  for (const loss_case& c : cases) {
    SCOPED_TRACE(c.what);
    const repeated_answers a = repeat_answers(c.record);
    EXPECT_EQ(a.lines.at(c.line), c.answer);
    EXPECT_EQ(a.losses, std::vector<std::string>{c.loss});
  }
}

// Answers drawn at random within what TK_input keeps whole: labels of at
// most 15 characters (quotes, blanks and commas in them), values of at most
// two decimals, steps that fit their field, every option.
class random_answers {
 public:
  explicit random_answers(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string a = quoted_answer(text(0, 15)) + "\n";
    a += hundredths(9000, 37000) + "\n" + hundredths(9000, 37000) + "\n";
    // Below 100 K, so that a falling step fits its field; 0.1 K or more,
    // so that no step is asked again; either sign, which the run corrects.
    a += (pick(2) == 0 ? "-" : "") + hundredths(10, 9999) + "\n";
    a += hundredths(100, 36000) + "\n";
    const bool omega = pick(2) == 0;
    a += std::string(omega ? "1" : "2") + "\n" + hundredths(2500, 16500) + "\n";
    if (omega) a += hundredths(50, 200) + "\n" + hundredths(500, 9000) + "\n";
    a += hundredths(100, 12000) + "\n" + hundredths(9000, 37000) + "\n";
    for (const char* yes_no : {"shutdown", "execute"}) {
      (void)yes_no;
      a += std::string(pick(2) == 0 ? "y" : "n") + "\n";
    }
    a += std::to_string(pick(3)) + "\n";
    if (omega) {
      const bool processing = pick(2) == 0;
      a += std::string(processing ? "y" : "n") + "\n";
      if (processing) a += "P" + text(0, 15) + "\n";
    }
    return a;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string hundredths(int low, int high) {
    const int v = std::uniform_int_distribution<int>(low, high)(random_);
    char chars[32];
    std::snprintf(chars, sizeof chars, "%d.%02d", v / 100, v % 100);
    return chars;
  }

  std::string text(int shortest, int longest) {
    static constexpr std::string_view alphabet = "abcXYZ019 '\",/!*-";
    std::string t(static_cast<std::size_t>(
                      std::uniform_int_distribution<int>(shortest, longest)(random_)),
                  ' ');
    for (char& ch : t) ch = alphabet[static_cast<std::size_t>(pick(int(alphabet.size())))];
    return t;
  }

  std::mt19937 random_;
};

class RepeatedAnswersRoundTrip : public scratch_directory_test {
 protected:
  // Runs `answers` in the current directory and takes away every file left.
  std::map<std::string, std::string> run_collecting(const std::string& answers, int& code) {
    std::istringstream in(answers);
    std::ostringstream out;
    std::ostringstream err;
    code = to_int(run(in, out, err));
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      files[name] = read_file(name);
    }
    for (const auto& [name, bytes] : files) std::filesystem::remove(name);
    return files;
  }
};

// Whatever a run was answered within those limits, a run of the answers
// printed from its TK_input gives its files again, byte for byte.
TEST_F(RepeatedAnswersRoundTrip, RandomRunsGiveTheirFilesAgain) {
  random_answers answers(17);
  for (int i = 0; i < 200; ++i) {
    const std::string original_answers = answers.next();
    SCOPED_TRACE(original_answers);
    int code = -1;
    const auto original = run_collecting(original_answers, code);
    ASSERT_EQ(code, 0);
    const input_file_reading reading = read_input_file(original.at("TK_input"));
    ASSERT_TRUE(reading.ok()) << reading.fault_record << " " << reading.problem;
    const repeated_answers printed = repeat_answers(reading.answers);
    EXPECT_TRUE(printed.losses.empty()) << printed.losses.front();
    std::string again_answers;
    for (const std::string& line : printed.lines) again_answers += line + "\r\n";
    const auto again = run_collecting(again_answers, code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(again, original) << again_answers;
  }
}

}  // namespace
}  // namespace vtcollect::repeated_answers_test
