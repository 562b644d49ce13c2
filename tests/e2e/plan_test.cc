// The acquisition plan as printed after the last dialogue answer: frames per
// scan, total frames, both times and the experiment time in hours and
// minutes, each worked out from single-precision fields, double-precision
// intermediates and truncating conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../expected_bytes.h"
#include "../expected_text.h"
#include "harness.h"

namespace plan_test {
namespace {

const std::string time_prompt = expected_text::time_prompt[0];

struct plan_case {
  const char* name;
  e2e::answer_set dialogue;  // label to time per frame
  // The printed fields, as the console shows them.
  const char* frames_per_scan;  // int(6)
  const char* total_frames;     // int(6)
  const char* acquisition;      // fixed(6,0)
  const char* control;          // fixed(6,0)
  const char* hours;            // int(6)
  const char* minutes;          // int(6)
};

// The eight summary records, each shown after the line break owed to the
// record before it, then the ending-temperature question.
std::string shown_after_time_prompt(const plan_case& c) {
  using namespace expected_text;
  return expected_bytes::screen_continued(
      join({plan_summary(c.frames_per_scan, c.total_frames, c.acquisition, c.control, c.hours,
                         c.minutes),
            ending_header, ending_prompt}));
}

TEST(AcquisitionPlan, SummaryOfEveryPlanExample) {
  const plan_case cases[] = {
      // 11 points of 30 frames; 10 ramps of 20 K at 120 K/h.
      {"reference series",
       {.label = "x", .t_initial = "100", .t_final = "300", .t_step = "20", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "   330", " 6600.", " 6000.", "     3", "    30"},
      // 7 points, the last at 280 K.
      {"step 30",
       {.label = "x", .t_initial = "100", .t_final = "300", .t_step = "30", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "   210", " 4200.", " 5400.", "     2", "    40"},
      // The step becomes -20: the same plan as the rising series.
      {"falling series",
       {.label = "x", .t_initial = "300", .t_final = "100", .t_step = "20", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "   330", " 6600.", " 6000.", "     3", "    30"},
      // 0.1 in single precision lies above 0.1: q is just below 10, so 10
      // points; the control time 27.0000004 is stored as 27.
      {"0.1 K steps",
       {.label = "x", .t_initial = "100", .t_final = "101", .t_step = "0.1", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "   300", " 6000.", "   27.", "     1", "    40"},
      // One point, eight phi/chi scans of 10 s.
      {"equal temperatures, phi/chi",
       {.label = "x", .t_initial = "150", .t_final = "150", .t_step = "10", .ramp_speed = "120",
        .scan_type = "2", .distance = "40", .time_per_frame = "10"},
       "     8", "     8", "   80.", "    0.", "     0", "     1"},
      // q = 0.5: one point, no ramp.
      {"step larger than the range",
       {.label = "x", .t_initial = "100", .t_final = "150", .t_step = "100", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "    30", "  600.", "    0.", "     0", "    10"},
      // 90 / 0.7 (0.699999988 in single precision) = 128.57: 128 frames.
      {"frame width 0.7, total 90",
       {.label = "x", .t_initial = "150", .t_final = "150", .t_step = "10", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "0.7", .scan_width = "90",
        .time_per_frame = "10"},
       "   128", "   128", " 1280.", "    0.", "     0", "    21"},
      {"frame width 2.0, total 5",
       {.label = "x", .t_initial = "150", .t_final = "150", .t_step = "10", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "2.0", .scan_width = "5",
        .time_per_frame = "10"},
       "     2", "     2", "   20.", "    0.", "     0", "     0"},
      // 3600 s of acquisition and 3600 s of ramp: exactly 2 h.
      {"exactly 7200 s",
       {.label = "x", .t_initial = "100", .t_final = "101", .t_step = "1", .ramp_speed = "1",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "60"},
       "    30", "    60", " 3600.", " 3600.", "     2", "     0"},
      {"exactly 60 s",
       {.label = "x", .t_initial = "150", .t_final = "150", .t_step = "10", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "2.0", .scan_width = "6",
        .time_per_frame = "20"},
       "     3", "     3", "   60.", "    0.", "     0", "     1"},
      // 281 points of 180 frames: 6069600 s and 1008000 s overflow their
      // fields; the 7077600 s in all are exactly 1966 h.
      {"worst case",
       {.label = "x", .t_initial = "90", .t_final = "370", .t_step = "1", .ramp_speed = "1",
        .scan_type = "1", .distance = "40", .frame_width = "0.5", .scan_width = "90",
        .time_per_frame = "120"},
       "   180", " 50580", "******", "******", "  1966", "     0"},
      // 1.2 K/h is 1.20000005 in single precision: the control time
      // 18000 / 1.20000005 = 14999.9994 is stored as 14999.9990234375, and the
      // total falls 0.001 s short of 12 h. T / 3600 = 11.99999973 rounds to
      // 12.0 in single precision, so the minutes (T - 43200) * M are a tiny
      // negative that truncates to 0; T * H = 12.00000002 gives 12 hours.
      {"total just short of 12 h",
       {.label = "x", .t_initial = "100", .t_final = "105", .t_step = "5", .ramp_speed = "1.2",
        .scan_type = "1", .distance = "40", .frame_width = "0.5", .scan_width = "60",
        .time_per_frame = "117.5"},
       "   120", "   240", "28200.", "15000.", "    12", "     0"},
      // No point: the control time is |0| * -3600 / 120, a negative zero,
      // shown without a sign.
      {"step 0",
       {.label = "x", .t_initial = "100", .t_final = "300", .t_step = "0", .ramp_speed = "120",
        .scan_type = "1", .distance = "40", .frame_width = "1.0", .scan_width = "30",
        .time_per_frame = "20"},
       "    30", "     0", "    0.", "    0.", "     0", "     0"},
  };
  for (const plan_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input ends where the ending temperature is awaited.
    const e2e::run_result r = e2e::run_vtcollect(c.dialogue.text_before(e2e::q::t_ending));

    const std::size_t at = r.out.rfind(time_prompt);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.substr(at + time_prompt.size()), shown_after_time_prompt(c));
    EXPECT_EQ(r.exit_code, 12);
  }
}

}  // namespace
}  // namespace plan_test
