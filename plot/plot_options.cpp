/*
 * Turns a command line into a PlotOptions value, and works out the names of the text to read and
 * the picture to write. One pass over the arguments fills the options and counts the uses of each
 * option that takes a value or belongs to the picture. The checks that involve several options run
 * after that pass, once their order on the line no longer matters. Bad input throws nothing here:
 * the first problem found is kept as text and becomes a usage error, unless help or version was
 * asked for. The small parsers at the top return nullopt for text they refuse, and their callers
 * word the message.
 */
#include "plot/plot_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include "system/shown_text.h"

namespace trainers::plot {
namespace {

// A whole number from 1 to `most` written in decimal digits alone.
std::optional<std::int64_t> count_of(std::string_view text, std::int64_t most) {
  // Eighteen digits are at most 999999999999999999, which fits in 64 signed bits, so the loop
  // below can't overflow. Leading zeros count towards the eighteen.
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  // The range is checked only here, so zero, "000" and anything above `most` come back as nullopt
  // just as non-digits do.
  return value >= 1 && value <= most ? std::optional(value) : std::nullopt;
}

// A finite decimal number, such as "-1.5" or "20".
std::optional<double> number_of(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so `end` must be the end of the text or
  // "2abc" would pass as 2. It also reads "inf" and "nan" without an error, which is why the value
  // must be finite as well.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Two or four numbers joined by commas, each pair rising: X0,X1[,Y0,Y1].
std::optional<PlotOptions::View> view_of(std::string_view text) {
  std::vector<double> numbers;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma, substr(0, npos) is all the rest, so the last number needs no case of its
    // own. For "-1,2" the first turn reads -1 and leaves "2", and the second reads 2 and ends the
    // loop. A trailing comma leaves an empty text, which number_of refuses.
    const auto number = number_of(text.substr(0, comma));
    if (!number) {
      return std::nullopt;
    }
    numbers.push_back(*number);
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  // The count is tested first, so the indexing after it stays inside the vector. Equal ends such
  // as "2,2" are refused too: each range must have a width above zero.
  if ((numbers.size() != 2 && numbers.size() != 4) || numbers[0] >= numbers[1] ||
      (numbers.size() == 4 && numbers[2] >= numbers[3])) {
    return std::nullopt;
  }
  PlotOptions::View view{numbers[0], numbers[1]};
  if (numbers.size() == 4) {
    view.y = std::pair{numbers[2], numbers[3]};
  }
  return view;
}

}  // namespace

PlotOptions parse_options(std::span<const std::string_view> arguments) {
  PlotOptions options;
  bool trace = false;
  bool steps = false;
  bool help = false;
  bool version = false;
  std::string problem;  // the first thing wrong, for the usage error
  // Keeps the first message and drops later ones, so the order of the calls below decides which
  // problem the user reads.
  auto wrong = [&problem](std::string what) {
    if (problem.empty()) {
      problem = std::move(what);
    }
  };
  int rules = 0;
  int outputs = 0;
  int max_epochs = 0;
  int grids = 0;
  int formats = 0;
  int widths = 0;
  int slides = 0;
  int views = 0;
  int logs = 0;
  int htmls = 0;
  std::optional<PlotOptions::Format> format;
  int texts = 0;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" counts as a text, not an option. After "--" so does every argument, which lets a
    // text's name begin with "-".
    if (options_end || !argument.starts_with("-") || argument == "-") {
      options.text = argument;
      ++texts;
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    // "--name=value" or "--name value".
    const std::size_t equals = argument.find('=');
    // Only the first "=" splits, so "--output=a=b.svg" names the file "a=b.svg". With no "=",
    // `equals` is npos and the name is the whole argument.
    const std::string_view name = argument.substr(0, equals);
    // Call this at most once per option: in the "--name value" form it moves `i` past the value.
    // The next argument is taken even if it begins with "-", as "--view -1,2" needs. Nullopt means
    // the line ended; "--name=" gives an empty value instead.
    auto value = [&]() -> std::optional<std::string_view> {
      if (equals != std::string_view::npos) {
        return argument.substr(equals + 1);
      }
      if (i + 1 < arguments.size()) {
        return arguments[++i];
      }
      return std::nullopt;
    };
    // A flag matches only without "=", so "--help=x" falls through to the unknown option at the
    // end of the chain.
    if ((name == "--help" || name == "-h") && equals == std::string_view::npos) {
      help = true;
    } else if (name == "--version" && equals == std::string_view::npos) {
      version = true;
    } else if (name == "--trace" && equals == std::string_view::npos) {
      trace = true;
    } else if (name == "--steps" && equals == std::string_view::npos) {
      steps = true;
    } else if (name == "--rule") {
      // The count goes up before the value is read, so a second use is reported ahead of anything
      // wrong with its value.
      if (++rules == 2) {
        wrong("--rule given more than once");
      }
      const auto rule = value();
      // An empty optional equals no string, so a missing value reaches the last branch, where
      // `rule` is tested again to choose the message.
      if (rule == "delta") {
        options.rule = Rule::delta;
      } else if (rule == "perceptron") {
        options.rule = Rule::perceptron;
      } else {
        wrong(rule ? "unknown rule " + system::quoted_text(*rule) + " (delta or perceptron)"
                   : std::string("--rule needs delta or perceptron"));
      }
    } else if (name == "--output") {
      if (++outputs == 2) {
        wrong("--output given more than once");
      }
      const auto file = value();
      if (!file || file->empty()) {
        wrong("--output needs a file name");
      } else {
        options.output = std::string(*file);
      }
    } else if (name == "--max-epochs") {
      if (++max_epochs == 2) {
        wrong("--max-epochs given more than once");
      }
      const auto text = value();
      const auto count = text ? count_of(*text, MOST_EPOCHS_ASKED) : std::nullopt;
      if (!count) {
        wrong(text ? "--max-epochs takes a whole number from 1, not " + system::quoted_text(*text)
                   : std::string("--max-epochs needs a number of epochs"));
      } else {
        options.max_epochs = *count;
      }
    } else if (name == "--grid") {
      if (++grids == 2) {
        wrong("--grid given more than once");
      }
      const auto text = value();
      // For "5x7" `by` is 1, giving "5" and "7". In "5x7x9" the second part is "7x9", which
      // count_of refuses for its "x".
      const std::size_t by = text ? text->find('x') : std::string_view::npos;
      const auto width =
          by != std::string_view::npos ? count_of(text->substr(0, by), 255) : std::nullopt;
      const auto height =
          by != std::string_view::npos ? count_of(text->substr(by + 1), 255) : std::nullopt;
      if (!width || !height) {
        wrong(text ? "--grid takes WxH, two whole numbers from 1 such as 5x7, not " +
                         system::quoted_text(*text)
                   : std::string("--grid needs WxH, such as 5x7"));
      } else {
        options.grid = PlotOptions::Grid{static_cast<int>(*width), static_cast<int>(*height)};
      }
    } else if (name == "--format") {
      if (++formats == 2) {
        wrong("--format given more than once");
      }
      const auto text = value();
      // Held apart from options.format, whose default is svg, so that the code after the loop can
      // tell a format asked for from none.
      if (text == "svg") {
        format = PlotOptions::Format::svg;
      } else if (text == "png") {
        format = PlotOptions::Format::png;
      } else {
        wrong(text ? "unknown format " + system::quoted_text(*text) + " (svg or png)"
                   : std::string("--format needs svg or png"));
      }
    } else if (name == "--width") {
      if (++widths == 2) {
        wrong("--width given more than once");
      }
      const auto text = value();
      const auto width = text ? count_of(*text, MOST_PNG_WIDTH) : std::nullopt;
      // count_of has checked the upper bound, so only the lower one is left, and the cast to int
      // below can't lose anything.
      if (!width || *width < LEAST_PNG_WIDTH) {
        wrong(text ? "--width takes a whole number of pixels from " +
                         std::to_string(LEAST_PNG_WIDTH) + " to " + std::to_string(MOST_PNG_WIDTH) +
                         ", not " + system::quoted_text(*text)
                   : std::string("--width needs a number of pixels"));
      } else {
        options.png_width = static_cast<int>(*width);
      }
    } else if (name == "--slide" && equals == std::string_view::npos) {
      if (++slides == 2) {
        wrong("--slide given more than once");
      }
      options.slide = true;
    } else if (name == "--html" && equals == std::string_view::npos) {
      if (++htmls == 2) {
        wrong("--html given more than once");
      }
    } else if (name == "--log-epochs" && equals == std::string_view::npos) {
      if (++logs == 2) {
        wrong("--log-epochs given more than once");
      }
      options.log_epochs = true;
    } else if (name == "--view") {
      if (++views == 2) {
        wrong("--view given more than once");
      }
      const auto text = value();
      const auto view = text ? view_of(*text) : std::nullopt;
      if (!view) {
        wrong(text ? "--view takes X0,X1 or X0,X1,Y0,Y1, numbers each pair rising such as "
                     "-1,2,-1,2, not " +
                         system::quoted_text(*text)
                   : std::string("--view needs X0,X1 or X0,X1,Y0,Y1"));
      } else {
        options.view = view;
      }
    } else {
      wrong("unknown option " + system::quoted_text(argument));
    }
  }
  if (htmls > 0 && format) {
    wrong("--html and --format both name what to write: give one of them");
  }
  // From strongest to weakest: --html, --format, the ending of the output name, then svg. So
  // "--format svg --output a.png" writes SVG under that name. The endings are matched with their
  // case, so "a.PNG" gives svg.
  options.format = htmls > 0                                             ? PlotOptions::Format::html
                   : format                                              ? *format
                   : options.output && options.output->ends_with(".png") ? PlotOptions::Format::png
                   : options.output && options.output->ends_with(".html")
                       ? PlotOptions::Format::html
                       : PlotOptions::Format::svg;
  if (trace && steps) {
    wrong("--trace and --steps write different tables: give one of them");
  }
  // The tables write no picture: an option of the picture would be ignored.
  const std::string table = steps ? "--steps" : "--trace";
  // The counts show that an option was used at all, which options.format couldn't: it has a value
  // even when no format was given.
  if ((trace || steps) &&
      (formats > 0 || widths > 0 || slides > 0 || views > 0 || logs > 0 || htmls > 0)) {
    std::string what = table + " writes no picture, so it takes no ";
    what += formats > 0  ? "--format"
            : widths > 0 ? "--width"
            : slides > 0 ? "--slide"
            : views > 0  ? "--view"
            : logs > 0   ? "--log-epochs"
                         : "--html";
    wrong(what);
  }
  // Must follow the choice of format above, since an output name ending in ".png" also makes a
  // width valid.
  if (options.png_width && options.format != PlotOptions::Format::png) {
    wrong(
        "--width is the width of a PNG: it needs --format png or an --output name ending in "
        ".png");
  }
  if ((trace || steps) && options.output) {
    wrong(table + " writes no picture, so it takes no --output");
  }
  if ((trace || steps) && options.grid) {
    wrong(table + " writes no picture, so it takes no --grid");
  }
  // Help and version are tested before `problem`, so "--help --bogus" still shows help, and
  // options.problem stays empty.
  if (help) {
    options.request = PlotOptions::Request::help;
  } else if (version) {
    options.request = PlotOptions::Request::version;
  } else if (!problem.empty() || texts != 1) {
    options.request = PlotOptions::Request::usage_error;
    options.problem = !problem.empty() ? problem
                      : texts == 0     ? std::string("no training text named")
                                       : "more than one training text named";
  } else {
    options.request = trace   ? PlotOptions::Request::trace
                      : steps ? PlotOptions::Request::steps
                              : PlotOptions::Request::plot;
  }
  return options;
}

std::string training_text_of(std::string_view text) {
  const std::string given(text);
  struct stat info {};
  // lstat doesn't follow links, so a link whose target is gone still counts as existing and keeps
  // its name. Any failure but ENOENT, such as a directory that may not be searched, also keeps the
  // name as given. errno is read only after lstat has failed.
  if (::lstat(given.c_str(), &info) == 0 || errno != ENOENT) {
    return given;
  }
  const std::string with_ending = given + ".txt";
  // stat does follow links, so ".txt" is added only when that name leads to something that exists:
  // "and" becomes "and.txt", or stays "and" when neither is there.
  return ::stat(with_ending.c_str(), &info) == 0 ? with_ending : given;
}

std::string default_picture_name(std::string_view text, PlotOptions::Format format) {
  const std::size_t slash = text.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? text : text.substr(slash + 1);
  // Only ".txt" is cut off: "sets/and.txt" gives "and.svg", while "sets/and.dat" gives
  // "and.dat.svg".
  if (base.ends_with(".txt")) {
    base.remove_suffix(4);
  }
  return std::string(base) + (format == PlotOptions::Format::png    ? ".png"
                              : format == PlotOptions::Format::html ? ".html"
                                                                    : ".svg");
}

}  // namespace trainers::plot
