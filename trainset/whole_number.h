#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trainers::trainset {

// Reads `run`, a run of bytes above 32, as a whole number: an optional "+" or
// "-", then either decimal digits or "$" and at most eight significant
// hexadecimal digits, a 32-bit two's-complement pattern that the sign
// negates. Returns nothing for any other run and for a decimal number outside
// the 32-bit range.
std::optional<std::int32_t> parse_whole_number(std::string_view run);

}  // namespace trainers::trainset
