#include "plot/plot_options.h"

#include <sys/stat.h>

#include <cerrno>

#include "system/shown_text.h"

namespace trainers::plot {
namespace {

// A whole number from 1 to `most` written in decimal digits alone.
std::optional<std::int64_t> count_of(std::string_view text, std::int64_t most) {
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
  return value >= 1 && value <= most ? std::optional(value) : std::nullopt;
}

}  // namespace

PlotOptions parse_options(std::span<const std::string_view> arguments) {
  PlotOptions options;
  bool trace = false;
  bool help = false;
  bool version = false;
  std::string problem;  // the first thing wrong, for the usage error
  auto wrong = [&problem](std::string what) {
    if (problem.empty()) {
      problem = std::move(what);
    }
  };
  int rules = 0;
  int outputs = 0;
  int max_epochs = 0;
  int grids = 0;
  int texts = 0;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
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
    const std::string_view name = argument.substr(0, equals);
    auto value = [&]() -> std::optional<std::string_view> {
      if (equals != std::string_view::npos) {
        return argument.substr(equals + 1);
      }
      if (i + 1 < arguments.size()) {
        return arguments[++i];
      }
      return std::nullopt;
    };
    if ((name == "--help" || name == "-h") && equals == std::string_view::npos) {
      help = true;
    } else if (name == "--version" && equals == std::string_view::npos) {
      version = true;
    } else if (name == "--trace" && equals == std::string_view::npos) {
      trace = true;
    } else if (name == "--rule") {
      if (++rules == 2) {
        wrong("--rule given more than once");
      }
      const auto rule = value();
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
    } else {
      wrong("unknown option " + system::quoted_text(argument));
    }
  }
  if (trace && options.output) {
    wrong("--trace writes no picture, so it takes no --output");
  }
  if (trace && options.grid) {
    wrong("--trace writes no picture, so it takes no --grid");
  }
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
    options.request = trace ? PlotOptions::Request::trace : PlotOptions::Request::plot;
  }
  return options;
}

std::string training_text_of(std::string_view text) {
  const std::string given(text);
  struct stat info {};
  if (::lstat(given.c_str(), &info) == 0 || errno != ENOENT) {
    return given;
  }
  const std::string with_ending = given + ".txt";
  return ::stat(with_ending.c_str(), &info) == 0 ? with_ending : given;
}

std::string default_picture_name(std::string_view text) {
  const std::size_t slash = text.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (base.ends_with(".txt")) {
    base.remove_suffix(4);
  }
  return std::string(base) + ".svg";
}

}  // namespace trainers::plot
