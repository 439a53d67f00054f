#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plot/plot_training.h"

namespace plot {

inline constexpr std::string_view USAGE =
    "usage: training_plot [--rule delta|perceptron] [--output FILE | --trace] TEXT";

// What the command line asks for.
struct PlotOptions {
  enum class Request { plot, trace, help, version, usage_error };
  Request request = Request::plot;
  Rule rule = Rule::perceptron;
  std::optional<std::string> output;  // --output FILE
  std::string text;                   // TEXT
  std::string problem;                // with usage_error: what is wrong, in plain words
};

// Reads the arguments after the program's name. Options may stand before or
// after TEXT and take their value as the next argument or after "="; "--"
// ends the options; "-h" is "--help". --help and --version win over
// everything else; an unknown option, a missing or empty value, an unknown
// rule, --rule or --output given twice, --output with --trace (which writes
// no picture), no TEXT or more than one make a usage error.
PlotOptions parse_options(std::span<const std::string_view> arguments);

// The training text that TEXT names: TEXT itself, or TEXT with ".txt" added
// when nothing of TEXT's own name exists and that file does, so that the
// base name the trainers take ("and") names the same text as its file name.
std::string training_text_of(std::string_view text);

// The picture's default name: the last part of `text`'s path with ".svg" in
// place of a final ".txt" (or added), in the working directory.
std::string default_picture_name(std::string_view text);

}  // namespace plot
