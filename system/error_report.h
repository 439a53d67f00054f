#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "system/runtime_error.h"

namespace trainers::system {

// Reports `error` at the end of a run: its message on standard output, after
// whatever is already there, and "program: explanation" on standard error.
// Where standard output does not take the message (the write that failed
// was to it), the explanation ends with the message in parentheses.
// Returns the exit status, the error code. Only a program's main calls this.
int runtime_error_stop(const RuntimeError& error, std::string_view program);

// The one way a program's main ends: runs `body`, which returns the exit
// status, and reports what ends the run early through runtime_error_stop: a
// RuntimeError as it is, a failed allocation as code 203, and any other
// exception, which only a fault of the program can throw, as code 217 with
// what it says. Nothing escapes to std::terminate.
template <typename Body>
int run_main(std::string_view program, Body&& body) {
  try {
    return body();
  } catch (const RuntimeError& error) {
    return runtime_error_stop(error, program);
  } catch (const std::bad_alloc&) {
    return runtime_error_stop(out_of_memory(where::memory_allocate), program);
  } catch (const std::exception& fault) {
    return runtime_error_stop(internal_error(fault.what()), program);
  }
}

}  // namespace trainers::system
