// The field kinds from which every record is built. Each returns exactly the
// characters the field writes; a record is its fields joined with nothing
// between them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/fixed_text.h"

namespace vtcollect {

// fixed(w,d): x rounded to d decimals from its exact single-precision value,
// halves away from zero, right-justified in w characters; w asterisks when it
// does not fit. Needs w + d <= 18 and d <= 9.
std::string fixed(float x, int w, int d);

// int(w): v right-justified in w characters; w asterisks when it does not fit.
std::string integer(std::int64_t v, int w);

// blanks(n): n blanks.
inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// text(v): all N characters of v, trailing blanks included.
template <std::size_t N>
std::string_view text(const fixed_text<N>& v) { return v.view(); }

// text(v,n): the first n characters of v, or n - N blanks followed by v.
template <std::size_t N>
std::string text(const fixed_text<N>& v, std::size_t n) {
  if (n <= N) return std::string(v.view().substr(0, n));
  return std::string(n - N, ' ') + std::string(v.view());
}

// trimmed(v): v without its trailing blanks.
template <std::size_t N>
std::string_view trimmed(const fixed_text<N>& v) { return v.trimmed(); }

// A value as its fields show it, with two decimals ("100.00"), unless that
// is not the value itself: then in as many decimals as it takes ("0.125",
// "100.001"), and never as asterisks.
std::string value_text(float x);

// A record: its fields one after the other.
std::string record(std::initializer_list<std::string_view> fields);

// A record written into a text buffer of N characters: the record from the
// first position, blanks after it, cut after N characters. Allocates
// nothing, for the per-point names of the files.
template <std::size_t N>
fixed_text<N> text_buffer(std::initializer_list<std::string_view> fields) {
  std::array<char, N> chars;
  std::size_t used = 0;
  for (std::string_view f : fields) {
    const std::size_t n = f.size() < N - used ? f.size() : N - used;
    std::copy_n(f.data(), n, chars.data() + used);
    used += n;
  }
  return fixed_text<N>(std::string_view(chars.data(), used));
}

}  // namespace vtcollect
