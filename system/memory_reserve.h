#pragma once

#include <string_view>

namespace trainers::system {

// Memory held back from the start of a run for the way it ends when memory
// runs out. Close to an address-space limit (ulimit -v) the C++ runtime may
// have found no room at start for the memory it throws exceptions from, and
// a failed allocation could then not even be thrown: the run would abort.
// With the reserve, the first allocation that fails lets it go and throws
// std::bad_alloc into it, and the run ends as every lack of memory does,
// with code 203 and its explanation.
//
// Held for the whole run: called first thing in a program's main, with the
// program's name. When not even the reserve can be had, the run ends at
// once with code 203 at 0007:0001 and the explanation, written without
// allocating anything. The reserve and the handler of failed allocations
// are the process's own, like its signal handlers.
void hold_memory_reserve(std::string_view program);

// Lets the reserve go, for a failure that is not an allocation of C++ (a
// mapping the system refused) and is about to be thrown: the exception and
// the explanation then find memory. Does nothing once it is gone.
void release_memory_reserve();

}  // namespace trainers::system
