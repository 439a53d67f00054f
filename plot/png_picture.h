#pragma once

#include <string>
#include <string_view>

namespace trainers::plot {

// The SVG picture `svg` (as training_picture writes it, `svg_width` pixels
// wide) rendered by librsvg as the bytes of a PNG image `png_width` pixels
// wide, its height in proportion, on the picture's own white ground. The
// same picture and width give the same bytes with the same librsvg and
// fonts. Throws RuntimeError: out of memory, or an internal error for a
// picture librsvg cannot read.
std::string png_of_picture(std::string_view svg, double svg_width, int png_width);

}  // namespace trainers::plot
