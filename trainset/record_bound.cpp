/*
 * Composes the stop that first_record raises under the strict policy: with n = 100, pattern 329
 * starts at record 32800, past 32767, and is refused.
 */
#include "trainset/record_bound.h"

#include <string>

#include "system/runtime_error.h"
#include "system/shown_text.h"

namespace trainset {

void raise_record_bound(std::string_view source, int k, std::int64_t record) {
  throw RuntimeError{ARITHMETIC_OVERFLOW, where::store_record_bound,
                     shown_text(source) + ": pattern " + std::to_string(k) + " starts at record " +
                         std::to_string(record) + ", beyond the last numbered record 32767"};
}

}  // namespace trainset
