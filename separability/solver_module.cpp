#include "separability/solver_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

#include "system/runtime_error.h"

namespace trainers::separability {
namespace {

// The folder of the running program, with its final slash.
std::string program_folder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// The loader's words for a module that could not be mapped for want of
// memory, which an address-space limit causes.
bool lack_of_memory(std::string_view words) {
  return words.find("Cannot allocate memory") != std::string_view::npos ||
         words.find("failed to map segment") != std::string_view::npos ||
         words.find("cannot allocate") != std::string_view::npos;
}

}  // namespace

const SolverEntries& solver_entries() {
  // The module lies where the installation puts it from the program's
  // folder (TRAINERS_SOLVER_MODULE, relative), or where the build does
  // (TRAINERS_SOLVER_MODULE_BUILT); a missing one is named as installed.
  const std::string folder = program_folder();
  std::string path = folder + TRAINERS_SOLVER_MODULE_BUILT;
  if (::access(path.c_str(), F_OK) != 0) {
    path = folder + TRAINERS_SOLVER_MODULE;
  }
  // Opened for the rest of the process: a second call finds it loaded.
  void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* failure = module == nullptr ? ::dlerror() : nullptr;
  if (module != nullptr) {
    if (void* const entries = ::dlsym(module, SOLVER_ENTRIES_SYMBOL)) {
      return *reinterpret_cast<SolverEntriesFunction>(entries)();
    }
    failure = ::dlerror();
  }
  const std::string words = failure != nullptr ? failure : path;
  if (lack_of_memory(words)) {
    throw system::out_of_memory(system::where::memory_solver);
  }
  throw system::RuntimeError{system::INTERNAL_ERROR, system::where::solver_module,
                             "the solvers of the check before training cannot be loaded: " + words};
}

}  // namespace trainers::separability
