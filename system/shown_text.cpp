/*
 * Escapes bytes in one shared loop that appends to the caller's string; the two public functions
 * differ only in the surrounding quotes and in how an inner double quote comes out.
 */
#include "system/shown_text.h"

namespace trainers::system {
namespace {

void append_shown(std::string& out, std::string_view bytes, bool in_quotes) {
  static constexpr char HEX[] = "0123456789abcdef";
  for (const char byte : bytes) {
    // Unsigned, so that 0xe9 is 233, giving HEX[14] and HEX[9], and not a negative index where
    // char is signed.
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '\0':
        out += "\\0";
        // Continues the loop, not the switch, so the printable test below is skipped.
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += in_quotes ? "\\\"" : "\"";
        continue;
      default:
        break;
    }
    if (c >= 32 && c < 127) {
      out += byte;
    } else {
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
}

}  // namespace

std::string shown_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_shown(out, bytes, false);
  return out;
}

std::string quoted_text(std::string_view bytes) {
  std::string out = "\"";
  append_shown(out, bytes, true);
  out += '"';
  return out;
}

}  // namespace trainers::system
