#include "system/system_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/shown_text.h"

namespace trainers::system {
namespace {

// True when the directory part of `name` (everything before its last slash)
// exists as a directory; a name without a slash lives in the working directory.
bool parent_directory_exists(std::string_view name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string_view::npos) {
    return true;
  }
  const std::string parent = slash == 0 ? std::string("/") : std::string(name.substr(0, slash));
  // The system would look the name up only to its first NUL byte, which is
  // another directory; no directory has a NUL byte in its name.
  if (parent.find('\0') != std::string::npos) {
    return false;
  }
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when the working directory has been removed: a relative name then
// leads nowhere, whatever it is.
bool working_directory_gone() {
  char path[4096];
  return ::getcwd(path, sizeof path) == nullptr && errno == ENOENT;
}

}  // namespace

int error_code_for(int system_error, FileOperation operation, std::string_view name) {
  switch (system_error) {
    case ENOENT:
      if (operation == FileOperation::create || !parent_directory_exists(name)) {
        return PATH_NOT_FOUND;
      }
      return FILE_NOT_FOUND;
    case ENOTDIR:
      return PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EPIPE:
      return DISK_WRITE_ERROR;
    case EBADF:
      // A closed standard output: the write could not be done.
      return operation == FileOperation::write ? DISK_WRITE_ERROR : system_error;
    default:
      return system_error;
  }
}

void raise_system_error(int system_error, FileOperation operation, std::string_view name,
                        Location location) {
  std::string explanation = shown_text(name);
  explanation += ": ";
  explanation += std::strerror(system_error);
  if (system_error == ENOENT && !name.starts_with('/') && working_directory_gone()) {
    explanation += " (the working directory no longer exists)";
  }
  throw RuntimeError{error_code_for(system_error, operation, name), location,
                     std::move(explanation)};
}

}  // namespace trainers::system
