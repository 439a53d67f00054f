/*
 * Builds SVG text by appending to strings. SvgFragment keeps a buffer and a stack of open tags;
 * the stack's depth sets the indentation and its top names the tag that close_group ends.
 * Attribute values and text content are escaped as they are written, while tag and attribute names
 * go in as given. svg_document wraps the finished buffer, so groups must be closed before then.
 */
#include "plot/svg_document.h"

#include <charconv>
#include <cmath>

#include "system/shown_text.h"

namespace trainers::plot {

std::string number_text(double value, int decimals) {
  // Coordinates are computed from finite data; a value that is not finite
  // would make no sense in the picture whatever its text.
  if (!std::isfinite(value)) {
    return "0";
  }
  // The largest double has 309 digits before the point, so the default 2 decimals fit; if a large
  // `decimals` overruns the buffer, to_chars reports an error and the text is "0".
  char digits[400];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (error != std::errc{}) {
    return "0";
  }
  std::string text(digits, end);
  // Zeros are dropped only after a point, or 100 with no decimals would shrink to 1. With two
  // decimals, 2.50 becomes 2.5 and 3.00 becomes 3.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  // Tested after the trimming: -0.001 is first -0.00, then -0.
  if (text == "-0") {
    text = "0";
  }
  return text;
}

std::string shown_bytes(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) {
    return system::shown_text(bytes);
  }
  // Cut before escaping, so no escape is split; the limit counts raw bytes and the shown text may
  // be longer.
  return join({system::shown_text(bytes.substr(0, limit)), "..."});
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) {
    text += piece;
  }
  return text;
}

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // One pass over the input, so the & of an entity just written is not escaped again. Bytes of
    // multi-byte UTF-8 characters match no case and pass unchanged.
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void SvgFragment::start_tag(std::string_view tag, std::initializer_list<Attribute> attributes) {
  // One space at depth 0, as the elements end up inside <svg>. The tag is left without its end,
  // which the caller adds as > or />.
  text_ += std::string(open_.size() + 1, ' ');
  text_ += '<';
  text_ += tag;
  for (const Attribute& attribute : attributes) {
    text_ += ' ';
    text_ += attribute.name;
    text_ += "=\"";
    text_ += xml_escaped(attribute.value);
    text_ += '"';
  }
}

void SvgFragment::open_group(std::string_view tag, std::initializer_list<Attribute> attributes) {
  start_tag(tag, attributes);
  text_ += ">\n";
  // Pushed after the start tag is written, so the group itself is indented at its parent's depth
  // and only its content goes deeper.
  open_.emplace_back(tag);
}

void SvgFragment::close_group() {
  // Needs an open group, as back() of an empty vector is undefined. The pop comes before the
  // indentation, which lines the end tag up with its start tag.
  const std::string tag = std::move(open_.back());
  open_.pop_back();
  text_ += std::string(open_.size() + 1, ' ');
  text_ += join({"</", tag, ">\n"});
}

void SvgFragment::element(std::string_view tag, std::initializer_list<Attribute> attributes) {
  start_tag(tag, attributes);
  text_ += "/>\n";
}

void SvgFragment::text_element(std::string_view tag, std::initializer_list<Attribute> attributes,
                               std::string_view text) {
  start_tag(tag, attributes);
  text_ += '>';
  text_ += xml_escaped(text);
  text_ += "</";
  text_ += tag;
  text_ += ">\n";
}

void SvgFragment::text_lines(std::initializer_list<Attribute> attributes,
                             const std::vector<std::string>& lines, double x, double line_step) {
  if (lines.size() == 1) {
    text_element("text", attributes, lines.front());
    return;
  }
  start_tag("text", attributes);
  text_ += '>';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // dy counts from the line before, so a step of 14 puts three lines at 0, 14 and 28 below the
    // element's own y.
    text_ += join({"<tspan x=\"", number_text(x), "\" dy=\"", number_text(i == 0 ? 0 : line_step),
                   "\">", xml_escaped(lines[i]), i + 1 < lines.size() ? " " : "", "</tspan>"});
  }
  text_ += "</text>\n";
}

std::string svg_document(int width, int height, std::string_view font, int font_size,
                         std::string_view title, const SvgFragment& body) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox repeats the size, so one unit of the body's coordinates is one pixel.
  text += join({"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", w, "\" height=\"", h,
                "\" viewBox=\"0 0 ", w, " ", h, "\" font-family=\"", xml_escaped(font),
                "\" font-size=\"", std::to_string(font_size), "\">\n"});
  text += join({" <title>", xml_escaped(title), "</title>\n"});
  text += body.text();
  text += "</svg>\n";
  return text;
}

}  // namespace trainers::plot
