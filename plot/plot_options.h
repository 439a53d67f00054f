#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "plot/plot_training.h"

namespace trainers::plot {

inline constexpr std::string_view USAGE =
    "usage: training_plot [--rule delta|perceptron] [--output FILE | --trace | --steps]\n"
    "                     [--max-epochs N] [--grid WxH] [--format svg|png]\n"
    "                     [--width PIXELS] [--slide] [--view X0,X1[,Y0,Y1]] [--log-epochs]\n"
    "                     [--html] TEXT";

// The widths --width takes, in pixels.
inline constexpr int LEAST_PNG_WIDTH = 100;
inline constexpr int MOST_PNG_WIDTH = 10000;

// The most epochs --max-epochs takes.
inline constexpr std::int64_t MOST_EPOCHS_ASKED = 1'000'000'000'000'000;

// What the command line asks for.
struct PlotOptions {
  enum class Request { plot, trace, steps, help, version, usage_error };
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
  enum class Format { svg, png, html };
  Format format = Format::svg;   // --format, else png for an --output name ending in .png
  std::optional<int> png_width;  // --width PIXELS: the PNG's width
  bool slide = false;            // --slide: larger type, a shorter legend
  bool log_epochs = false;       // --log-epochs: the chart's epochs on a logarithmic axis
  struct View {
    double x0 = 0;
    double x1 = 0;
    std::optional<std::pair<double, double>> y = std::nullopt;  // Y0, Y1 when given
    bool operator==(const View&) const = default;
  };
  std::optional<View> view;  // --view X0,X1[,Y0,Y1]: the plane (or axis) held fixed
  std::string text;          // TEXT
  std::string problem;       // with usage_error: what is wrong, in plain words
};

// Reads the arguments after the program's name. Options may stand before or
// after TEXT and take their value as the next argument or after "="; "--"
// ends the options; "-h" is "--help". --help and --version win over
// everything else; an unknown option, a missing or empty value, an unknown
// rule or format, any option given twice, an option of the picture
// (--output, --grid, --format, --width, --slide, --view, --log-epochs)
// with --trace or --steps, both of these
// (which writes no picture), a --max-epochs that is not a whole number from
// 1, a --grid that is not two whole numbers from 1 joined by "x", a --width
// outside LEAST_PNG_WIDTH ... MOST_PNG_WIDTH or for a picture that is not a
// PNG, a --view that is not two or four numbers joined by commas, each pair
// rising, no TEXT or more than one make a usage error.
PlotOptions parse_options(std::span<const std::string_view> arguments);

// The training text that TEXT names: TEXT itself, or TEXT with ".txt" added
// when nothing of TEXT's own name exists and that file does, so that the
// base name the trainers take ("and") names the same text as its file name.
std::string training_text_of(std::string_view text);

// The picture's default name: the last part of `text`'s path with ".svg"
// (".png" for `format` png, ".html" for html) in place of a final ".txt" (or added), in the
// working directory.
std::string default_picture_name(std::string_view text,
                                 PlotOptions::Format format = PlotOptions::Format::svg);

}  // namespace trainers::plot
