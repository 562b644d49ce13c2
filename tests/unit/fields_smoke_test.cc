/*
 * Checks one number field: 95 with two decimals, padded to six characters.
 */
#include "text_io/fields.h"

#include <gtest/gtest.h>

TEST(Smoke, Fixed) { EXPECT_EQ(vtcollect::fixed(95.0f, 6, 2), " 95.00"); }
