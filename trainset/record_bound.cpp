/*
 * Raises the error that ends a strict run whose pattern starts too far into its source.
 */
#include "trainset/record_bound.h"

#include <string>

#include "system/runtime_error.h"
#include "system/shown_text.h"

namespace trainers::trainset {

// With n = 100, pattern 328 starts at record 32700 and passes; pattern 329 starts at 32800 and
// ends here.
void raise_record_bound(std::string_view source, int k, std::int64_t record) {
  throw system::RuntimeError{system::ARITHMETIC_OVERFLOW, system::where::store_record_bound,
                             system::shown_text(source) + ": pattern " + std::to_string(k) +
                                 " starts at record " + std::to_string(record) +
                                 ", beyond the last numbered record 32767"};
}

}  // namespace trainers::trainset
