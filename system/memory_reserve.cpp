#include "system/memory_reserve.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <new>
#include <string_view>

#include "system/runtime_error.h"

namespace trainers::system {
namespace {

// Enough for an exception, the run-time error's message and explanation and
// what the end of a run writes, below the size that malloc maps on its own,
// so that once freed it serves the small allocations that follow.
constexpr std::size_t RESERVE_BYTES = 32 * 1024;

// The reserve, or null once let go. Only the handler of failed allocations
// and release_memory_reserve touch it, on the run's own thread.
void* reserve = nullptr;
// Allocated after it and kept for the whole run, so that the reserve, once
// freed, stays among malloc's free chunks instead of going back to the
// system.
void* behind_reserve = nullptr;

// Operator new's handler: the first failure lets the reserve go and throws,
// and every later one throws as if there were no handler.
void reserve_exhausted() {
  release_memory_reserve();
  throw std::bad_alloc();
}

}  // namespace

void hold_memory_reserve(std::string_view program) {
  reserve = std::malloc(RESERVE_BYTES);
  behind_reserve = std::malloc(16);
  if (reserve == nullptr || behind_reserve == nullptr) {
    // Nothing may be allocated here: the texts are put together in place.
    constexpr std::string_view MESSAGE = "Runtime error 203 at 0007:0001.\r\n";
    [[maybe_unused]] const ssize_t shown = ::write(STDOUT_FILENO, MESSAGE.data(), MESSAGE.size());
    char separator[] = ": ";
    char line_end[] = "\n";
    std::array<iovec, 4> parts{
        {{const_cast<char*>(program.data()), program.size()},
         {separator, 2},
         {const_cast<char*>(OUT_OF_MEMORY_EXPLANATION.data()), OUT_OF_MEMORY_EXPLANATION.size()},
         {line_end, 1}}};
    [[maybe_unused]] const ssize_t told = ::writev(STDERR_FILENO, parts.data(), 4);
    ::_exit(OUT_OF_MEMORY);
  }
  std::set_new_handler(reserve_exhausted);
}

void release_memory_reserve() {
  if (reserve != nullptr) {
    std::free(reserve);
    reserve = nullptr;
    std::set_new_handler(nullptr);
  }
}

}  // namespace trainers::system
