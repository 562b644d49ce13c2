// Every "accepted:" that --batch says is true of the answer it refuses: the
// answer does not meet it. Each row is a slip typed in the README's example
// run, what the refusal says is accepted, and that text's meaning written
// out here by hand, against which the answer is held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace accepted_test {
namespace {

using e2e::q;

// One number, the whole answer: what strtod takes of it, to its end.
bool one_number(const std::string& typed, double& x) {
  if (typed.empty() || typed.find_first_of(" \t,/'\"*") != std::string::npos) return false;
  char* end = nullptr;
  x = std::strtod(typed.c_str(), &end);
  return *end == '\0';
}

// "a number from LOW to HIGH"
std::function<bool(const std::string&)> number_from(double low, double high) {
  return [=](const std::string& typed) {
    double x = 0;
    return one_number(typed, x) && x >= low && x <= high;
  };
}

// The example's series, 100 to 300 K: the points of a step, as the plan
// counts them (the step's sign walks towards the final temperature).
std::vector<double> points_of(double step) {
  std::vector<double> points;
  const double count = std::floor(200 / std::fabs(step)) + 1;
  for (double i = 0; i < count && i <= 2801; ++i) points.push_back(100 + i * std::fabs(step));
  return points;
}

// "a finite number other than 0 that gives at most 2801 temperature points"
bool step_accepted(const std::string& typed) {
  double x = 0;
  return one_number(typed, x) && std::isfinite(x) && x != 0 && 200 / std::fabs(x) + 1 <= 2801;
}

// "a step that gives each point a whole kelvin of its own"
bool whole_kelvins_apart(const std::string& typed) {
  double x = 0;
  if (!one_number(typed, x) || !std::isfinite(x) || x == 0) return false;
  std::set<long> kelvins;
  const std::vector<double> points = points_of(x);
  for (const double t : points) kelvins.insert(static_cast<long>(t));
  return kelvins.size() == points.size();
}

// "one text of at most 64 characters, not blank, in quotes when it holds
// blanks"
bool label_accepted(const std::string& typed) {
  std::string text = typed;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
  } else if (text.find_first_of(" \t") != std::string::npos) {
    return false;
  }
  return !text.empty() && text.size() <= 64 && text.find_first_not_of(' ') != std::string::npos;
}

// "a space-group symbol such as P21/c, not blank, of at most 16 characters"
bool space_group_accepted(const std::string& typed) {
  return typed.find_first_not_of(' ') != std::string::npos && typed.size() <= 16;
}

std::function<bool(const std::string&)> one_of(std::set<std::string> answers) {
  return [=](const std::string& typed) { return answers.count(typed) == 1; };
}

TEST(Accepted, NoRefusedAnswerMeetsWhatIsAccepted) {
  const auto temperature = number_from(90, 370);
  const std::string temperatures = "a number from 90 to 370";
  const std::string steps =
      "a finite number other than 0 that gives at most 2801 temperature points";
  const std::string labels =
      "one text of at most 64 characters, not blank, in quotes when it holds blanks";
  const std::string space_groups =
      "a space-group symbol such as P21/c, not blank, of at most 16 characters";
  const std::string scan_types = "1 (omega scans) or 2 (phi/chi scans)";
  struct {
    const char* slip;
    q question;
    std::string typed;
    std::string accepted;  // as the refusal says it
    std::function<bool(const std::string&)> meets;  // what that text means
  } const cases[] = {
      {"a blank line", q::t_initial, "", temperatures, temperature},
      {"no value", q::t_initial, ",", temperatures, temperature},
      {"an open quote", q::label, "'Si crystal", labels, label_accepted},
      {"a decimal comma", q::t_step, "0,5", steps, step_accepted},
      {"blanks without quotes", q::label, "Si crystal", labels, label_accepted},
      {"a second value", q::t_initial, "100 200", temperatures, temperature},
      {"not a number", q::t_initial, "1OO", temperatures, temperature},
      {"not a whole number", q::scan_type, "1.5", scan_types, one_of({"1", "2"})},
      {"a quoted number", q::t_initial, "'100'", temperatures, temperature},
      {"an asterisk without a count", q::t_initial, "*100", temperatures, temperature},
      {"beyond a real", q::t_initial, "1e39", temperatures, temperature},
      {"beyond a whole number", q::scan_type, "3000000000", scan_types, one_of({"1", "2"})},
      {"out of range", q::t_initial, "400", temperatures, temperature},
      {"not finite", q::t_step, "inf", steps, step_accepted},
      {"no point", q::t_step, "0", steps, step_accepted},
      {"too many points", q::t_step, "0.01", steps, step_accepted},
      {"not a choice", q::scan_type, "3", scan_types, one_of({"1", "2"})},
      {"not an answer", q::cell_method, "3", "0, 1 or 2", one_of({"0", "1", "2"})},
      {"a blank space group", q::space_group, "  ", space_groups, space_group_accepted},
      {"a label too long", q::label, "'" + std::string(65, 'L') + "'", labels, label_accepted},
      {"a space group too long", q::space_group, "P 21/c 1 1 (b12)X", space_groups,
       space_group_accepted},
      {"a blank label", q::label, "' '", labels, label_accepted},
      {"points that share their names", q::t_step, "0.5",
       "a step that gives each point a whole kelvin of its own, as any step of 1 K or more does",
       whole_kelvins_apart},
      {"a unit after the number", q::t_final, "300 K", temperatures, temperature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slip);
    // The meaning written out here takes the example's own answer.
    EXPECT_TRUE(c.meets(e2e::omega_example[c.question].typed().front()));
    const std::vector<std::string> lines = e2e::omega_example.lines_with(c.question, {c.typed});
    e2e::run_options batch;
    batch.arguments = {"--batch"};
    const e2e::run_result r = e2e::run_vtcollect(e2e::answers(lines), batch);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    const std::string said = "; accepted: " + c.accepted + ".";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_FALSE(c.meets(c.typed)) << c.typed << " meets " << c.accepted;
  }
  // The step the refusal of shared names points to keeps them apart.
  EXPECT_TRUE(whole_kelvins_apart("1"));
  EXPECT_TRUE(step_accepted("0.5"));  // which the question's own words admit
}

// After the last answer, only the end of the input is accepted.
TEST(Accepted, ALineLeftOver) {
  std::vector<std::string> lines = e2e::omega_example.lines();
  lines.push_back("extra");
  e2e::run_options batch;
  batch.arguments = {"--batch"};
  const e2e::run_result r = e2e::run_vtcollect(e2e::answers(lines), batch);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("\"extra\" is left over; accepted: the end of the input."),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace accepted_test
