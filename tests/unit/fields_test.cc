// The field kinds of a record: every character they write.
#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "text/fixed_text.h"

namespace vtcollect::fields_test {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct fixed_case {
  float x;
  int w, d;
  const char* chars;
};

void check_fixed(const fixed_case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const fixed_case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "fixed(" << c.w << "," << c.d << ") of "
                                    << std::to_string(c.x));
    EXPECT_EQ(fixed(c.x, c.w, c.d), c.chars);
  }
}

TEST(Fixed, EdgeCases) {
  static const fixed_case cases[] = {
      {95.0f, 6, 2, " 95.00"},
      {99.995f, 6, 2, "100.00"},   // stored a little above the half
      {999.995f, 6, 2, "999.99"},  // stored a little below the half
      {1000.0f, 6, 2, "******"},
      {-100.0f, 6, 2, "******"},   // -100.00 needs seven characters
      {-10.0f, 6, 2, "-10.00"},
      {-0.004f, 6, 2, "  0.00"},   // rounds to zero: no sign
      {-0.0051f, 6, 2, " -0.01"},
      {0.0f, 6, 2, "  0.00"},
      {-0.0f, 6, 2, "  0.00"},
      {0.125f, 5, 2, " 0.13"},
      {0.5f, 4, 2, "0.50"},
      {10.0f, 4, 2, "****"},
      {0.4f, 6, 0, "    0."},
      {2.5f, 6, 0, "    3."},
      {-1.5f, 6, 0, "   -2."},
      {123456.0f, 6, 0, "******"},
  };
  check_fixed(cases, std::size(cases));
}

// Exact halves go away from zero, where printf's round-half-even would go
// down; values just off the half follow their stored binary value.
TEST(Fixed, ExactHalvesRoundAwayFromZero) {
  static const fixed_case cases[] = {
      {0.625f, 6, 2, "  0.63"},    // printf: 0.62
      {-0.625f, 6, 2, " -0.63"},
      {0.25f, 5, 1, "  0.3"},      // printf: 0.2
      {0.5f, 6, 0, "    1."},      // printf: 0
      {-0.5f, 6, 0, "   -1."},
      {-2.5f, 6, 0, "   -3."},
      {1.0625f, 6, 3, " 1.063"},   // printf: 1.062
      {1024.5f, 8, 0, "   1025."},
      {8388607.5f, 10, 0, "  8388608."},  // the last float with a half
      {0.145f, 5, 2, " 0.14"},     // 0.14499999...
      {0.135f, 5, 2, " 0.14"},     // 0.13500000...
  };
  check_fixed(cases, std::size(cases));
}

// The digits come from the exact single-precision value, not a double or a
// shortest decimal form.
TEST(Fixed, ExactBinaryValue) {
  static const fixed_case cases[] = {
      {0.1f, 12, 9, " 0.100000001"},            // 0.100000001490116...
      {123456789.0f, 12, 2, "123456792.00"},    // the nearest float
      {1e17f, 20, 0, "  99999998430674944."},
      {1e-45f, 6, 2, "  0.00"},                 // subnormal
      {3.0e38f, 6, 2, "******"},
      {-99.99f, 6, 2, "-99.99"},                // exactly fills the field
      {-99.995f, 6, 2, "******"},               // the carry makes it -100.00
  };
  check_fixed(cases, std::size(cases));
}

// Below 1 the "0" before the point is written only where there is room.
TEST(Fixed, LeadingZeroOnlyWhenThereIsRoom) {
  static const fixed_case cases[] = {
      {0.5f, 3, 2, ".50"},
      {0.5f, 2, 2, "**"},
      {-0.5f, 5, 2, "-0.50"},
      {-0.5f, 4, 2, "-.50"},
      {-0.001f, 3, 2, ".00"},    // rounds to zero: no sign, no room for 0
      {0.999f, 3, 2, "***"},     // rounds up to 1.00: the 1 cannot be left out
      {0.4f, 2, 0, "0."},
  };
  check_fixed(cases, std::size(cases));
}

TEST(Fixed, NotANumberAndInfinity) {
  static const fixed_case cases[] = {
      {nan, 6, 2, "   NaN"}, {nan, 3, 0, "NaN"},   {nan, 2, 0, "**"},
      {-nan, 6, 2, "   NaN"},
      {inf, 6, 2, "   Inf"}, {inf, 3, 1, "Inf"},   {inf, 2, 0, "**"},
      {-inf, 6, 2, "  -Inf"}, {-inf, 4, 0, "-Inf"}, {-inf, 3, 1, "***"},
  };
  check_fixed(cases, std::size(cases));
}

TEST(Integer, Fields) {
  struct {
    std::int64_t v;
    int w;
    const char* chars;
  } static const cases[] = {
      {12, 1, "*"},
      {-5, 6, "    -5"},
      {0, 3, "  0"},
      {-5, 2, "-5"},
      {-10, 2, "**"},
      {999, 3, "999"},
      {1000, 3, "***"},
      {7, 4, "   7"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::max(), 10, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "int(" << c.w << ") of " << c.v);
    EXPECT_EQ(integer(c.v, c.w), c.chars);
  }
}

TEST(TextFields, TextAndTrimmed) {
  const fixed_text<8> v("ab c");
  EXPECT_EQ(text(v), "ab c    ");  // trailing blanks included
  EXPECT_EQ(text(v, 3), "ab ");
  EXPECT_EQ(text(v, 8), "ab c    ");
  EXPECT_EQ(text(v, 11), "   ab c    ");  // n - L blanks, then all of v
  EXPECT_EQ(trimmed(v), "ab c");          // inner blank kept
  EXPECT_EQ(trimmed(fixed_text<8>("")), "");
  EXPECT_EQ(trimmed(fixed_text<8>("        ")), "");
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(0), "");
}

TEST(TextFields, FirstSixteenOfALabel) {
  const std::string label = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
  ASSERT_EQ(label.size(), 64u);
  const fixed_text<64> v(label);
  EXPECT_EQ(text(v, 16), "0123456789abcdef");
  EXPECT_EQ(text(v), label);
  EXPECT_EQ(trimmed(v), label);
}

TEST(TextFields, RecordJoinsFieldsAsTheyAre) {
  EXPECT_EQ(record({"T=", fixed(95.0f, 6, 2), blanks(2), integer(3, 2), "  "}),
            "T= 95.00   3  ");
  EXPECT_EQ(record({}), "");
}

TEST(TextBuffer, PaddedWithBlanks) {
  const fixed_text<16> name = text_buffer<16>({integer(100, 3), "K_*.kcd"});
  EXPECT_EQ(name.view(), "100K_*.kcd      ");
  EXPECT_EQ(trimmed(name), "100K_*.kcd");
  EXPECT_EQ(text_buffer<4>({}).view(), "    ");
  EXPECT_EQ(text_buffer<4>({"abcd"}).view(), "abcd");
  // Cut after N characters, inside a field or at its start.
  EXPECT_EQ(text_buffer<4>({"ab", "cdef", "gh"}).view(), "abcd");
  EXPECT_EQ(text_buffer<4>({"abcd", "e"}).view(), "abcd");
}

TEST(FixedText, StartsAsCodeZero) {
  const fixed_text<8> v;
  EXPECT_EQ(v.view(), std::string(8, '\0'));
  EXPECT_FALSE(v.is_blank());  // code 0 is not a blank
  EXPECT_EQ(trimmed(v), std::string(8, '\0'));
  EXPECT_EQ(text(v, 10), "  " + std::string(8, '\0'));
}

TEST(FixedText, AssignmentPadsAndCuts) {
  fixed_text<8> v;
  v.assign("y");
  EXPECT_EQ(v.view(), "y       ");
  v.assign("yesterday");
  EXPECT_EQ(v.view(), "yesterda");
  v.assign("no");  // nothing of the longer text is left behind
  EXPECT_EQ(v.view(), "no      ");
  v.assign("");
  EXPECT_EQ(v.view(), "        ");
  EXPECT_TRUE(v.is_blank());
  v.assign(" y");
  EXPECT_EQ(v.view(), " y      ");  // leading blanks are kept
  EXPECT_EQ(fixed_text<8>("y"), fixed_text<8>("y       "));
}

}  // namespace
}  // namespace vtcollect::fields_test
