#include "system/error_report.h"

#include <unistd.h>

#include <string>

#include "system/memory_reserve.h"
#include "system/os_file.h"

namespace trainers::system {

int runtime_error_stop(const RuntimeError& error, std::string_view program) {
  // The run ends here, so the memory held back for this report is let go
  // first: where the end is a lack of memory that no failed allocation
  // has met yet (a mapping the system refused, a module it could not load),
  // the report's own strings are the first allocation to fail otherwise,
  // with nothing left to catch it.
  release_memory_reserve();
  // Standard output may be the very thing that failed. The message is then
  // lost, so the explanation carries it: the location is known only there.
  const std::string message = runtime_error_message(error.code, error.location);
  const bool shown = try_write_all(STDOUT_FILENO, message);
  std::string explanation(program);
  explanation += ": ";
  explanation += error.explanation;
  if (!shown) {
    explanation += " (";
    explanation += std::string_view(message).substr(0, message.size() - 3);  // no ".\r\n"
    explanation += ", which standard output did not take)";
  }
  explanation += '\n';
  try_write_all(STDERR_FILENO, explanation);
  return error.code;
}

}  // namespace trainers::system
