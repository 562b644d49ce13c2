// A text of exactly N one-byte characters: a shorter text assigned to it is
// padded with blanks, a longer one keeps its first N characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace vtcollect {

template <std::size_t N>
class fixed_text {
 public:
  // A new field holds N characters of code 0, which are not blanks.
  fixed_text() { chars_.fill('\0'); }
  explicit fixed_text(std::string_view text) { assign(text); }

  void assign(std::string_view text) {
    const std::size_t n = text.size() < N ? text.size() : N;
    text.copy(chars_.data(), n);
    std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
  }

  static constexpr std::size_t size() { return N; }
  char operator[](std::size_t i) const { return chars_[i]; }
  std::string_view view() const { return {chars_.data(), N}; }

  // The text without its trailing blanks (code-0 characters are kept).
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && chars_[n - 1] == ' ') --n;
    return {chars_.data(), n};
  }
  bool is_blank() const { return trimmed().empty(); }

  friend bool operator==(const fixed_text&, const fixed_text&) = default;

 private:
  std::array<char, N> chars_;
};

}  // namespace vtcollect
