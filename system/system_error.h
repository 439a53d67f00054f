#pragma once

#include <string_view>

#include "system/runtime_error.h"

namespace trainers::system {

// The run-time errors of failed system calls on files.

// The kind of file operation that failed, for mapping the system's error.
enum class FileOperation { open_existing, create, read, write, close };

// Maps an errno value of a failed operation on `name` to a run-time error code:
// a missing file 2, a missing directory in the path 3, too many open files 4,
// access denied (also read-only file system, directory in the way) 5, a write
// that cannot complete 101; any other error keeps its own number. A missing
// entry (ENOENT) when opening an existing file is told apart by looking at
// the file system: 3 when the parent directory of `name` (all before its last
// "/") is not a directory, else 2; when creating, it is always 3.
int error_code_for(int system_error, FileOperation operation, std::string_view name);

// Throws the RuntimeError for a failed system call on `name`. A missing entry
// (ENOENT) for a relative name while the working directory has been removed
// says so in the explanation.
[[noreturn]] void raise_system_error(int system_error, FileOperation operation,
                                     std::string_view name, Location location);

}  // namespace trainers::system
