#include "text/fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vtcollect {
namespace {

constexpr std::uint64_t pow10(int d) {
  std::uint64_t p = 1;
  for (int i = 0; i < d; ++i) p *= 10;
  return p;
}

std::string right_justified(std::string_view chars, int w) {
  const std::size_t width = static_cast<std::size_t>(w);
  if (chars.size() > width) return std::string(width, '*');
  std::string field(width, ' ');
  chars.copy(field.data() + (width - chars.size()), chars.size());
  return field;
}

// |x| * 10^d rounded to an integer, halves away from zero, computed exactly
// from the binary value: |x| = m * 2^e with m below 2^24. The caller has
// checked that the result stays below 10^18.
std::uint64_t scaled_magnitude(float x, int d) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t m = bits & 0x7FFFFF;
  int e;
  if (biased == 0) {
    e = -149;  // subnormal
  } else {
    m |= 0x800000;
    e = biased - 150;
  }
  const std::uint64_t n = m * pow10(d);  // below 2^24 * 10^9 < 2^54
  if (e >= 0) return n << e;
  if (e <= -64) return 0;  // below 2^54 / 2^64, far under one half
  const int shift = -e;
  const std::uint64_t quotient = n >> shift;
  const std::uint64_t remainder = n & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return remainder >= half ? quotient + 1 : quotient;
}

}  // namespace

std::string fixed(float x, int w, int d) {
  if (std::isnan(x)) return right_justified("NaN", w);
  if (std::isinf(x)) return right_justified(x < 0 ? "-Inf" : "Inf", w);

  // A magnitude of 10^18 or more cannot fit any field this function serves.
  if (std::fabs(x) >= 1e18f / static_cast<float>(pow10(d)))
    return std::string(static_cast<std::size_t>(w), '*');

  const std::uint64_t scaled = scaled_magnitude(x, d);
  const std::uint64_t whole = scaled / pow10(d);
  const std::uint64_t fraction = scaled % pow10(d);

  char buf[48];
  char* p = buf + sizeof buf;
  for (std::uint64_t v = fraction, i = 0; i < static_cast<std::uint64_t>(d); ++i, v /= 10) {
    *--p = static_cast<char>('0' + v % 10);
  }
  *--p = '.';
  for (std::uint64_t v = whole; v != 0; v /= 10) *--p = static_cast<char>('0' + v % 10);
  const bool negative = std::signbit(x) && scaled != 0;  // no "-0.00"
  const int length = static_cast<int>(buf + sizeof buf - p) + (negative ? 1 : 0);
  // Below 1 the leading 0 is written only where the field has room for it.
  if (whole == 0 && length < w) *--p = '0';
  if (negative) *--p = '-';
  return right_justified(std::string_view(p, static_cast<std::size_t>(buf + sizeof buf - p)), w);
}

std::string integer(std::int64_t v, int w) {
  char buf[24];
  char* p = buf + sizeof buf;
  std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--p = '-';
  return right_justified(std::string_view(p, static_cast<std::size_t>(buf + sizeof buf - p)), w);
}

std::string record(std::initializer_list<std::string_view> fields) {
  std::size_t size = 0;
  for (std::string_view f : fields) size += f.size();
  std::string r;
  r.reserve(size);
  for (std::string_view f : fields) r += f;
  return r;
}

std::string value_text(float x) {
  const std::string field = fixed(x, 16, 2);
  const std::size_t start = field.find_first_not_of(' ');
  const std::string shown = field.substr(start == std::string::npos ? field.size() : start);
  const bool asterisks = shown.find_first_not_of('*') == std::string::npos;
  if (!shown.empty() && !asterisks && std::strtof(shown.c_str(), nullptr) == x) return shown;
  // The shortest decimals that give back this very value.
  char chars[64];
  const auto end = std::to_chars(std::begin(chars), std::end(chars), x, std::chars_format::fixed);
  return std::string(chars, end.ptr);
}

}  // namespace vtcollect
