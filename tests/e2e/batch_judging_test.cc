// --batch judges a later answer on the value that a plain run would have
// read for a refused one; where a plain run would have asked again, the
// value is not known and what depends on it is not judged: no refusal for a
// slip that the input does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace batch_judging_test {
namespace {

using e2e::q;

// A phi/chi run from 100 to 300 K: its step decides the frame names.
const e2e::answer_set phichi = {.label = "'Si'",
                                .t_initial = "100",
                                .t_final = "300",
                                .t_step = "1",
                                .ramp_speed = "120",
                                .scan_type = "2",
                                .distance = "40",
                                .time_per_frame = "20",
                                .t_ending = "293",
                                .shutdown = "y",
                                .execute = "y",
                                .cell_method = "1"};

std::string refusal(const e2e::answer_set& set, q question, const std::string& text) {
  return "vtcollect: --batch: input line " + std::to_string(set.line_of(question)) + ", " + text;
}

TEST(BatchJudging, LaterAnswersAreJudgedOnWhatAPlainRunReads) {
  const std::string step_shares =
      "the temperature step: \"0.5\" gives points that share their frame names (points ";
  const std::string kelvins =
      "; accepted: a step that gives each point a whole kelvin of its own, as any step of 1 K or "
      "more does.";
  struct {
    const char* title;
    e2e::answer_set answers;
    std::string err;
  } const cases[] = {
      // A plain run reads 99.5: the series starts there, and its second and
      // third points share 100K.
      {"a unit after the initial temperature",
       phichi.with(q::t_initial, "99.5 K").with(q::t_step, "0.5"),
       refusal(phichi, q::t_initial,
               "the initial temperature: \"99.5 K\" holds more than one value (type the number "
               "without its unit); accepted: a number from 90 to 370.\r\n") +
           refusal(phichi, q::t_step,
                   step_shares + "2 and 3, 100 and 100.5 K, both name their frames "
                                 "100K_*.kcd)" + kelvins + " No file was written.\r\n")},
      // A plain run would ask again: where the series starts is not known,
      // so the step is not judged (from 0 K, 0 and 0.5 K would share 0K).
      {"an initial temperature out of range",
       phichi.with(q::t_initial, "400").with(q::t_step, "0.5"),
       refusal(phichi, q::t_initial,
               "the initial temperature: \"400\" is out of range; accepted: a number from 90 to "
               "370. No file was written.\r\n")},
      // Not judged, and no plan of some billions of points made of it.
      {"a tiny step after a final out of range",
       phichi.with(q::t_final, "20").with(q::t_step, "1e-30"),
       refusal(phichi, q::t_final,
               "the final temperature: \"20\" is out of range; accepted: a number from 90 to 370. "
               "No file was written.\r\n")},
      // A comma keeps the 0 K the field held, which a plain run finds out of
      // range and asks again: the series' start is not known, so the step
      // is not judged (from 0 K, 0 and 0.5 K would share 0K).
      {"a comma at the initial temperature",
       phichi.with(q::t_initial, ",").with(q::t_step, "0.5"),
       refusal(phichi, q::t_initial,
               "the initial temperature: \",\" gives no value, which would keep the earlier one; "
               "accepted: a number from 90 to 370. No file was written.\r\n")},
      // The same of its end: from 100 K to 0 K, 1e-30 gives 1e32 points.
      {"a comma at the final temperature",
       phichi.with(q::t_final, ",").with(q::t_step, "1e-30"),
       refusal(phichi, q::t_final,
               "the final temperature: \",\" gives no value, which would keep the earlier one; "
               "accepted: a number from 90 to 370. No file was written.\r\n")},
      // A slash, too, keeps what the field held.
      {"a slash at the final temperature",
       phichi.with(q::t_final, "/").with(q::t_step, "0.5"),
       refusal(phichi, q::t_final,
               "the final temperature: \"/\" gives no value, which would keep the earlier one; "
               "accepted: a number from 90 to 370. No file was written.\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    e2e::run_options batch;
    batch.arguments = {"--batch"};
    const e2e::run_result r = e2e::run_vtcollect(c.answers.text(), batch);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.files.empty());
  }
}

}  // namespace
}  // namespace batch_judging_test
