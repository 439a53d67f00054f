#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace trainers::plot {

// Decimal text of `value` rounded to at most `decimals` decimals, trailing
// zeros and a trailing point dropped, "-0" written as "0". Independent of the
// locale, so the same value always gives the same bytes.
std::string number_text(double value, int decimals = 2);

// Bytes from outside the program (file names, labels) as the programs'
// explanations show them (trainset::shown_text: printable ASCII as it is,
// other bytes escaped), at most `limit` of them; a longer text ends in "...".
std::string shown_bytes(std::string_view bytes, std::size_t limit);

// The pieces one after the other. (Texts are put together with this rather
// than with a literal + std::string, which g++ 12 at -O3 warns about wrongly.)
std::string join(std::initializer_list<std::string_view> pieces);

// `text` (UTF-8) with &, <, > and " escaped for XML content and attributes.
std::string xml_escaped(std::string_view text);

// One attribute of an element; numbers go through number_text.
struct Attribute {
  Attribute(std::string_view name, std::string_view value) : name(name), value(value) {}
  Attribute(std::string_view name, const char* value) : name(name), value(value) {}
  Attribute(std::string_view name, const std::string& value) : name(name), value(value) {}
  Attribute(std::string_view name, double value) : name(name), value(number_text(value)) {}
  Attribute(std::string_view name, int value) : name(name), value(std::to_string(value)) {}

  std::string_view name;
  std::string value;  // unescaped
};

// Elements of an SVG picture written one by one, one element a line,
// attributes in the order given, indented by depth inside the picture.
class SvgFragment {
 public:
  // Opens an element that holds others; close_group ends the last one opened.
  void open_group(std::string_view tag, std::initializer_list<Attribute> attributes = {});
  void close_group();
  // An element without content.
  void element(std::string_view tag, std::initializer_list<Attribute> attributes);
  // An element whose content is `text` (UTF-8, escaped here).
  void text_element(std::string_view tag, std::initializer_list<Attribute> attributes,
                    std::string_view text);
  // A text element whose lines are <tspan> elements, each at `x` and
  // `line_step` below the one before; every line but the last keeps a
  // trailing space, so that the element's text is the lines joined by
  // spaces. One line is written as text_element writes it.
  void text_lines(std::initializer_list<Attribute> attributes,
                  const std::vector<std::string>& lines, double x, double line_step);
  // Appends the elements of `other`, all of whose groups are closed.
  void append(const SvgFragment& other) { text_ += other.text_; }

  // The elements so far. REQUIRES: every group is closed.
  const std::string& text() const { return text_; }

 private:
  void start_tag(std::string_view tag, std::initializer_list<Attribute> attributes);

  std::string text_;
  std::vector<std::string> open_;  // the elements still open, innermost last
};

// The whole SVG document: the XML declaration, an <svg> element of the given
// size in pixels with `font` as the family and `font_size` as the size of
// every text, a <title> for viewers and screen readers, then `body`.
std::string svg_document(int width, int height, std::string_view font, int font_size,
                         std::string_view title, const SvgFragment& body);

}  // namespace trainers::plot
