#include "separability/solver_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

// True when the object's dynamic section asks the loader to write into its
// read-only segments (text relocations): their pages are then its own
// copies, not the file's.
bool writes_read_only_segments(const dl_phdr_info& object) {
  for (int k = 0; k < object.dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[k];
    if (segment.p_type != PT_DYNAMIC) {
      continue;
    }
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + segment.p_vaddr);
    for (; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_TEXTREL ||
          (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0)) {
        return true;
      }
    }
  }
  return false;
}

// Which objects' read-only pages go: the first `kept` objects, loaded
// before the module, keep all but the segment at the start of their file.
struct PagesToGiveBack {
  int kept = 0;
  int seen = 0;
};

int count_objects(dl_phdr_info*, std::size_t, void* data) {
  ++*static_cast<int*>(data);
  return 0;
}

int give_back_read_only_pages(dl_phdr_info* object, std::size_t, void* data) {
  auto& pages = *static_cast<PagesToGiveBack*>(data);
  const bool loaded_before = pages.seen++ < pages.kept;
  if (writes_read_only_segments(*object)) {
    return 0;
  }
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (int k = 0; k < object->dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[k];
    if (segment.p_type != PT_LOAD || segment.p_flags != PF_R ||
        (loaded_before && segment.p_offset != 0)) {
      continue;
    }
    // Only whole pages of the segment: a page it shares with a writable
    // neighbour may hold that neighbour's written data.
    const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + segment.p_filesz) / page * page;
    if (end > first) {
      ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }
  }
  return 0;
}

// The objects loaded so far.
int loaded_objects() {
  int count = 0;
  ::dl_iterate_phdr(count_objects, &count);
  return count;
}

// Binding the solvers' libraries at load reads their symbol tables and
// relocations, the symbol tables of every object loaded before them, and
// runs their initialisation once: some 1 MiB of pages that would then stay
// resident beside the check's linear program for the rest of the run. Their
// read-only segments are the file's pages unchanged, so they are let go, and
// whatever is read in them later comes back from the page cache; of the
// objects loaded before the module (the program, the C and C++ libraries),
// whose constant data the run goes on reading, only the segment of the
// symbol tables. Writable segments, and the relocated data made read-only
// after binding, are left as they are.
void give_back_binding_pages(int loaded_before) {
  PagesToGiveBack pages;
  pages.kept = loaded_before;
  ::dl_iterate_phdr(give_back_read_only_pages, &pages);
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
  const int loaded_before = loaded_objects();
  // Opened for the rest of the process: a second call finds it loaded.
  void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* failure = module == nullptr ? ::dlerror() : nullptr;
  if (module != nullptr) {
    if (void* const entries = ::dlsym(module, SOLVER_ENTRIES_SYMBOL)) {
      give_back_binding_pages(loaded_before);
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
