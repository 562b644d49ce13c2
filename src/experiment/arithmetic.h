// The integer arithmetic of the plan and the point temperatures: conversions
// truncate toward zero and keep the low 32 bits, products wrap at 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace vtcollect {

// Truncates x toward zero; infinite, NaN and values beyond 64 bits give 0.
inline std::int32_t to_int32(double x) {
  if (!std::isfinite(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) return 0;
  const auto wide = static_cast<std::int64_t>(x);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

inline std::int32_t wrap_multiply(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

inline std::int32_t wrap_abs(std::int32_t a) {
  return a < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : a;
}

}  // namespace vtcollect
