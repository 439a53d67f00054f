#include "system/error_report.h"

#include <unistd.h>

#include <string>

#include "system/os_file.h"

namespace trainers::system {

int runtime_error_stop(const RuntimeError& error, std::string_view program) {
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
