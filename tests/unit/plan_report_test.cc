// How the plan report shows times and values, and what the directory holds
// under a file's name.
#include "plan_report/plan_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_directory.h"

namespace vtcollect::plan_report_test {
namespace {

TEST(PlanReport, ClockText) {
  struct {
    std::int64_t seconds;
    const char* text;
  } const cases[] = {
      {0, "0:00:00"},
      {59, "0:00:59"},
      {60, "0:01:00"},
      {5790, "1:36:30"},
      {3599, "0:59:59"},
      {36000, "10:00:00"},
      {6069600, "1686:00:00"},  // hours take the digits they need
      {-1, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(clock_text(c.seconds), c.text);
  }
}

// Two decimals as the files show them, unless the value has more: then as
// many as it takes to be exactly that value, and never asterisks.
TEST(PlanReport, ValueText) {
  struct {
    float value;
    const char* text;
  } const cases[] = {
      {100, "100.00"},
      {20, "20.00"},
      {-280, "-280.00"},      // wider than a field of the files: shown whole
      {0.1f, "0.10"},         // the nearest single-precision value to 0.10
      {7.5f, "7.50"},
      {0.125f, "0.125"},      // not 0.13: the step would seem another
      {100.001f, "100.001"},  // not 100.00: no point is at 100.001 K
      {0, "0.00"},
      {1e20f, "100000002004087734272"},  // never a row of asterisks: the value itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_text(c.value), c.text);
  }
}

class LookAtTest : public scratch_directory_test {};

TEST_F(LookAtTest, WhatTheDirectoryHolds) {
  { std::ofstream("TK_HTML.buf", std::ios::binary) << "! TITLE: Si\r\n!\r\n"; }
  { std::ofstream("TK_input", std::ios::binary) << "no line end"; }
  { std::ofstream("TK_denzo_x.buf", std::ios::binary) << std::string(1000, 'x') << "\n"; }
  std::filesystem::create_directory("nkcd.cmd");

  const existing_file missing = look_at("manip.kccd");
  EXPECT_FALSE(missing.exists);

  const existing_file list = look_at("TK_HTML.buf");
  EXPECT_TRUE(list.exists);
  EXPECT_TRUE(list.regular);
  EXPECT_EQ(list.first_line, "! TITLE: Si");

  EXPECT_EQ(look_at("TK_input").first_line, "no line end");
  EXPECT_EQ(look_at("TK_denzo_x.buf").first_line, std::string(256, 'x'));  // enough to show

  const existing_file directory = look_at("nkcd.cmd");
  EXPECT_TRUE(directory.exists);
  EXPECT_FALSE(directory.regular);
}

}  // namespace
}  // namespace vtcollect::plan_report_test
