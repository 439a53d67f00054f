#include "trainset/file_names.h"

#include <unistd.h>

#include <cerrno>

namespace trainset {

FileNames derive_file_names(std::string_view typed_name) {
  // The scan stops at the first "." or " " among positions 1 ... 8; a
  // position beyond the end of the name matches nothing.
  const std::string_view first_eight = typed_name.substr(0, NAME_LIMIT);
  const std::size_t stop = first_eight.find_first_of(". ");
  std::string text_base;
  std::string store_base;
  if (stop != std::string_view::npos) {
    text_base = store_base = std::string(first_eight.substr(0, stop));
  } else if (first_eight.size() == NAME_LIMIT) {
    // Keeps the store name at eight characters before its dot.
    text_base = std::string(first_eight);
    store_base = std::string(first_eight.substr(0, NAME_LIMIT - 1));
  } else {
    text_base = store_base = std::string(first_eight);
  }
  return FileNames{text_base + ".txt", store_base + "1.dat"};
}

std::string read_typed_name(const Console& console) {
  std::string name;
  // One byte at a time, so that nothing beyond the name is consumed.
  while (name.size() < NAME_LIMIT) {
    char c;
    const ssize_t got = ::read(console.input, &c, 1);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      raise_system_error(errno, FileOperation::read, "standard input", where::typed_line_read);
    }
    if (got == 0 || c == '\r' || c == '\n' || c == '\x1a') {
      break;
    }
    name += c;
  }
  return name;
}

FileNames ask_file_names(const Console& console, std::string_view banner) {
  write_console(console, std::string(banner) + "\r\n", where::banner_write);
  write_console(console, PROMPT, where::prompt_write);
  return derive_file_names(read_typed_name(console));
}

}  // namespace trainset
