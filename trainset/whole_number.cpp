#include "trainset/whole_number.h"

namespace trainers::trainset {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The hexadecimal digits after a "$" as a 32-bit pattern: at most eight
// significant ones, leading zeros not counted.
std::optional<std::uint32_t> hex_pattern(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint32_t pattern = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0 || ((pattern != 0 || digit != 0) && ++significant > 8)) {
      return std::nullopt;
    }
    pattern = pattern * 16 + static_cast<std::uint32_t>(digit);
  }
  return pattern;
}

// The decimal digits of a number as its magnitude, when that is at most
// 2^31, the magnitude of the most negative 32-bit value.
std::optional<std::uint32_t> decimal_magnitude(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  constexpr std::uint64_t LARGEST = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // Leading zeros leave the magnitude at 0, so any number of them will do;
    // beyond 2^31 it is out of range whatever follows.
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > LARGEST) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(magnitude);
}

}  // namespace

std::optional<std::int32_t> parse_whole_number(std::string_view run) {
  bool negative = false;
  if (!run.empty() && (run.front() == '+' || run.front() == '-')) {
    negative = run.front() == '-';
    run.remove_prefix(1);
  }
  if (!run.empty() && run.front() == '$') {
    const std::optional<std::uint32_t> pattern = hex_pattern(run.substr(1));
    if (!pattern) {
      return std::nullopt;
    }
    // A sign negates the pattern in 32 bits.
    return static_cast<std::int32_t>(negative ? 0u - *pattern : *pattern);
  }
  const std::optional<std::uint32_t> magnitude = decimal_magnitude(run);
  if (!magnitude) {
    return std::nullopt;
  }
  const std::int64_t value = negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
  if (value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace trainers::trainset
