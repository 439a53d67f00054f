#include "trainset/file_names.h"

namespace trainers::trainset {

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

}  // namespace trainers::trainset
