#pragma once

#include <string>
#include <string_view>

namespace trainers::system {

// How a name, a token or a label of the user's input appears in an
// explanation or a warning, so that no byte of it can drive the terminal and
// what is shown can be typed back: printable ASCII as it is, a backslash as
// "\\", NUL, tab, line feed and carriage return as "\0", "\t", "\n", "\r",
// and every other byte below 32, 127 and every byte of 128 or more as "\x"
// and two lower-case hexadecimal digits ("\x1b", "\xe9"). Pure.
std::string shown_text(std::string_view bytes);

// shown_text in double quotes, with a double quote inside shown as "\"".
std::string quoted_text(std::string_view bytes);

}  // namespace trainers::system
