/*
 * Checks that a run whose input runs out exits with a diagnostic and leaves no files.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(Smoke, EndOfInputAtTheLabel) {
  const e2e::run_result r = e2e::run_vtcollect("");
  EXPECT_EQ(r.exit_code, 12);
  // Only the first line is compared, so lines after it may change freely.
  EXPECT_EQ(e2e::first_line(r.err), "An endfile record was detected in a READ statement (unit=5).");
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
