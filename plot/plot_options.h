#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plot/plot_training.h"

namespace trainers::plot {

inline constexpr std::string_view USAGE =
    "usage: training_plot [--rule delta|perceptron] [--output FILE | --trace]\n"
    "                     [--max-epochs N] [--grid WxH] TEXT";

// The most epochs --max-epochs takes.
inline constexpr std::int64_t MOST_EPOCHS_ASKED = 1'000'000'000'000'000;

// What the command line asks for.
struct PlotOptions {
  enum class Request { plot, trace, help, version, usage_error };
  Request request = Request::plot;
  Rule rule = Rule::perceptron;
  std::optional<std::string> output;       // --output FILE
  std::optional<std::int64_t> max_epochs;  // --max-epochs N: at most N epochs are trained
  struct Grid {
    int width = 0;
    int height = 0;
    bool operator==(const Grid&) const = default;
  };
  std::optional<Grid> grid;  // --grid WxH: the input weights drawn as an image
  std::string text;          // TEXT
  std::string problem;       // with usage_error: what is wrong, in plain words
};

// Reads the arguments after the program's name. Options may stand before or
// after TEXT and take their value as the next argument or after "="; "--"
// ends the options; "-h" is "--help". --help and --version win over
// everything else; an unknown option, a missing or empty value, an unknown
// rule, any option given twice, --output or --grid with --trace (which
// writes no picture), a --max-epochs that is not a whole number from 1, a
// --grid that is not two whole numbers from 1 joined by "x", no TEXT or more
// than one make a usage error.
PlotOptions parse_options(std::span<const std::string_view> arguments);

// The training text that TEXT names: TEXT itself, or TEXT with ".txt" added
// when nothing of TEXT's own name exists and that file does, so that the
// base name the trainers take ("and") names the same text as its file name.
std::string training_text_of(std::string_view text);

// The picture's default name: the last part of `text`'s path with ".svg" in
// place of a final ".txt" (or added), in the working directory.
std::string default_picture_name(std::string_view text);

}  // namespace trainers::plot
