/*
 * Checks how a plotting command line becomes a PlotOptions value and how a picture's file name is
 * derived from a training text's path. The first test feeds a table of argument lists through
 * parse_options and compares the resulting fields with the row's expectations, so a refused
 * command line is pinned down by what was stored as well as by its message. The second test calls
 * default_picture_name directly, with and without a format. The tests share no state, touch no
 * files, and treat both functions as pure mappings from input to result.
 */
#include "plot/plot_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace trainers {

namespace {

using plot::PlotOptions;
using plot::Rule;
using Request = PlotOptions::Request;

// Refused rows show that reading goes on after a problem: {"-t", "a.txt"} still stores "a.txt" as
// the text. Problems in single arguments come before conflicts between options, as the last row
// shows: --output and --trace clash there, yet the unknown rule "hebb" is reported. Help and
// version outrank complaints: --rule=delta given twice is no error once --help follows, and
// --bogus after --version goes unmentioned.
TEST(PlotOptions, CommandLines) {
  // One command line with the whole result expected of it. A field that a row leaves out is still
  // compared, against the default given here, so an option leaking into an unrelated field fails
  // the row. Designated initializers must follow declaration order, which is why rows write
  // .problem before .max_epochs; moving a field here means reordering the rows that name it.
  struct Row {
    // The views point into string literals, which live as long as the program, so the table needs
    // no copies of the arguments. The program's own name is not part of the list: an empty list
    // means that nothing was typed after it.
    std::vector<std::string_view> arguments;
    // Unlike the fields below, this one has no default: a row that omitted it would expect
    // whichever enumerator has the value zero, so each row states it.
    Request request;
    // Perceptron is what a command line without --rule gets, and also what remains after a refused
    // name such as "hebb".
    Rule rule = Rule::perceptron;
    // Unset means that no usable name was given, which covers "--output=" with nothing after the
    // equals sign. When the option comes twice the later name is stored beside the error: a.svg
    // then b.svg leaves "b.svg".
    std::optional<std::string> output = std::nullopt;
    // Empty when no text is named. With two texts the later one stays, so "a.txt" "b.txt" leaves
    // "b.txt" beside the error. A lone "-" counts as a text, and after "--" even "--trace" does.
    std::string text = {};
    // Filled in just the rows that expect usage_error; the others demand an empty string, so a
    // successful request may not carry a leftover message.
    std::string problem = {};
    // The accepted range runs from 1 to 1000000000000000 inclusive. One more than that is refused
    // and leaves the field unset, although the message names only the lower bound. A repeated
    // option keeps the later value: 5 then 6 leaves 6.
    std::optional<std::int64_t> max_epochs = std::nullopt;
    // Width comes first: "5x7" gives Grid{5, 7}. Both numbers must be at least 1, so "0x7" leaves
    // this unset, while a valid grid that merely conflicts with --trace is kept beside the error.
    std::optional<PlotOptions::Grid> grid = std::nullopt;
    // An explicit --format outranks the ending of the output name: --format=svg with "odd.png"
    // stays svg, while "slide.png" alone selects png. When --html and --format=png meet, the
    // refused result holds html.
    PlotOptions::Format format = PlotOptions::Format::svg;
    // Two checks guard the width, with different leftovers. A number outside 100 to 10000, such as
    // 99 or 10001, is not stored at all. A valid 1200 without a PNG to apply it to is stored and
    // then refused, because whether the picture is a PNG may depend on an --output name that comes
    // later.
    std::optional<int> png_width = std::nullopt;
    // A bare switch: "--slide=yes" is an unknown option and leaves this false, whereas --slide
    // beside --trace sets it before the conflict is reported.
    bool slide = false;
    // One pair of bounds for one input, with an optional second pair for two. "-1.5,2,-1,2e1"
    // becomes {-1.5, 2, {-1, 20}}, so signs and exponents are read. Three numbers, an empty item,
    // a falling pair or nan leave it unset.
    std::optional<PlotOptions::View> view = std::nullopt;
  };
  // Messages are compared word for word, so rewording one in the parser means changing its rows
  // here. --log-epochs has no field in Row; its row checks it through the message alone.
  const Row rows[] = {
      {.arguments = {"and.txt"}, .request = Request::plot, .text = "and.txt"},
      {.arguments = {"--rule", "delta", "and.txt"},
       .request = Request::plot,
       .rule = Rule::delta,
       .text = "and.txt"},
      {.arguments = {"and.txt", "--rule=delta", "--output", "x.svg"},
       .request = Request::plot,
       .rule = Rule::delta,
       .output = "x.svg",
       .text = "and.txt"},
      {.arguments = {"--trace", "--rule=perceptron", "and.txt"},
       .request = Request::trace,
       .text = "and.txt"},
      {.arguments = {"--", "--trace"}, .request = Request::plot, .text = "--trace"},
      {.arguments = {"-"}, .request = Request::plot, .text = "-"},
      {.arguments = {"--output=a.svg", "--help"}, .request = Request::help, .output = "a.svg"},
      {.arguments = {"--version", "--bogus"}, .request = Request::version},
      {.arguments = {"-h"}, .request = Request::help},
      {.arguments = {"--rule=delta", "--rule=delta", "--help"},
       .request = Request::help,
       .rule = Rule::delta},
      {.arguments = {}, .request = Request::usage_error, .problem = "no training text named"},
      {.arguments = {"a.txt", "b.txt"},
       .request = Request::usage_error,
       .text = "b.txt",
       .problem = "more than one training text named"},
      {.arguments = {"--rule", "hebb", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "unknown rule \"hebb\" (delta or perceptron)"},
      {.arguments = {"a.txt", "--rule"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--rule needs delta or perceptron"},
      {.arguments = {"a.txt", "--output="},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--output needs a file name"},
      {.arguments = {"-t", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "unknown option \"-t\""},
      {.arguments = {"--trace=yes", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "unknown option \"--trace=yes\""},
      // An option given twice is not taken silently, the last one winning.
      {.arguments = {"--rule", "delta", "a.txt", "--rule=perceptron"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--rule given more than once"},
      {.arguments = {"--output=a.svg", "--output", "b.svg", "a.txt"},
       .request = Request::usage_error,
       .output = "b.svg",
       .text = "a.txt",
       .problem = "--output given more than once"},
      // The trace writes no picture, so a picture's name would be ignored.
      {.arguments = {"--trace", "a.txt", "--output=a.svg"},
       .request = Request::usage_error,
       .output = "a.svg",
       .text = "a.txt",
       .problem = "--trace writes no picture, so it takes no --output"},
      {.arguments = {"--max-epochs", "100", "--grid=5x7", "a.txt"},
       .request = Request::plot,
       .text = "a.txt",
       .max_epochs = 100,
       .grid = PlotOptions::Grid{5, 7}},
      {.arguments = {"--trace", "--max-epochs=1000000000000000", "a.txt"},
       .request = Request::trace,
       .text = "a.txt",
       .max_epochs = 1'000'000'000'000'000},
      {.arguments = {"--max-epochs", "1000000000000001", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--max-epochs takes a whole number from 1, not \"1000000000000001\""},
      {.arguments = {"--max-epochs=-5", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--max-epochs takes a whole number from 1, not \"-5\""},
      {.arguments = {"a.txt", "--max-epochs"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--max-epochs needs a number of epochs"},
      {.arguments = {"--max-epochs=5", "--max-epochs=6", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--max-epochs given more than once",
       .max_epochs = 6},
      {.arguments = {"--grid", "0x7", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--grid takes WxH, two whole numbers from 1 such as 5x7, not \"0x7\""},
      {.arguments = {"--grid", "5*7", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--grid takes WxH, two whole numbers from 1 such as 5x7, not \"5*7\""},
      {.arguments = {"--grid=5x7", "--trace", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--trace writes no picture, so it takes no --grid",
       .grid = PlotOptions::Grid{5, 7}},
      // The picture as PNG: asked for, or by the name's ending.
      {.arguments = {"--format", "png", "--width=1200", "--slide", "a.txt"},
       .request = Request::plot,
       .text = "a.txt",
       .format = PlotOptions::Format::png,
       .png_width = 1200,
       .slide = true},
      {.arguments = {"--output", "slide.png", "a.txt"},
       .request = Request::plot,
       .output = "slide.png",
       .text = "a.txt",
       .format = PlotOptions::Format::png},
      {.arguments = {"--format=svg", "--output", "odd.png", "a.txt"},
       .request = Request::plot,
       .output = "odd.png",
       .text = "a.txt"},
      {.arguments = {"--format", "gif", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "unknown format \"gif\" (svg or png)"},
      {.arguments = {"--width", "1200", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--width is the width of a PNG: it needs --format png or an --output name "
                  "ending in .png",
       .png_width = 1200},
      {.arguments = {"--format=png", "--width", "99", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--width takes a whole number of pixels from 100 to 10000, not \"99\"",
       .format = PlotOptions::Format::png},
      {.arguments = {"--format=png", "--width", "10001", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--width takes a whole number of pixels from 100 to 10000, not \"10001\"",
       .format = PlotOptions::Format::png},
      {.arguments = {"--trace", "--slide", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--trace writes no picture, so it takes no --slide",
       .slide = true},
      {.arguments = {"--slide=yes", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "unknown option \"--slide=yes\""},
      {.arguments = {"--steps", "--max-epochs=5", "a.txt"},
       .request = Request::steps,
       .text = "a.txt",
       .max_epochs = 5},
      {.arguments = {"--steps", "--trace", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--trace and --steps write different tables: give one of them"},
      {.arguments = {"--steps", "--output=a.svg", "a.txt"},
       .request = Request::usage_error,
       .output = "a.svg",
       .text = "a.txt",
       .problem = "--steps writes no picture, so it takes no --output"},
      // The page: asked for, or by the name's ending; one way of naming it.
      {.arguments = {"--html", "a.txt"},
       .request = Request::plot,
       .text = "a.txt",
       .format = PlotOptions::Format::html},
      {.arguments = {"--output=run.html", "a.txt"},
       .request = Request::plot,
       .output = "run.html",
       .text = "a.txt",
       .format = PlotOptions::Format::html},
      {.arguments = {"--html", "--format=png", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--html and --format both name what to write: give one of them",
       .format = PlotOptions::Format::html},
      {.arguments = {"--steps", "--html", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--steps writes no picture, so it takes no --html",
       .format = PlotOptions::Format::html},
      {.arguments = {"--trace", "--log-epochs", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--trace writes no picture, so it takes no --log-epochs"},
      // The view: two numbers for one input, four for two, each pair rising.
      {.arguments = {"--view", "-1.5,2,-1,2e1", "a.txt"},
       .request = Request::plot,
       .text = "a.txt",
       .view = PlotOptions::View{-1.5, 2, std::pair{-1.0, 20.0}}},
      {.arguments = {"--view=0,10", "a.txt"},
       .request = Request::plot,
       .text = "a.txt",
       .view = PlotOptions::View{0, 10}},
      {.arguments = {"--view", "0,1,2", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--view takes X0,X1 or X0,X1,Y0,Y1, numbers each pair rising such as "
                  "-1,2,-1,2, not \"0,1,2\""},
      {.arguments = {"--view", "2,1", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--view takes X0,X1 or X0,X1,Y0,Y1, numbers each pair rising such as "
                  "-1,2,-1,2, not \"2,1\""},
      {.arguments = {"--view", "0,1,0,nan", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--view takes X0,X1 or X0,X1,Y0,Y1, numbers each pair rising such as "
                  "-1,2,-1,2, not \"0,1,0,nan\""},
      {.arguments = {"--view", "0,,1,2", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--view takes X0,X1 or X0,X1,Y0,Y1, numbers each pair rising such as "
                  "-1,2,-1,2, not \"0,,1,2\""},
      {.arguments = {"--trace", "--view=0,1", "a.txt"},
       .request = Request::usage_error,
       .text = "a.txt",
       .problem = "--trace writes no picture, so it takes no --view",
       .view = PlotOptions::View{0, 1}},
      // The first thing wrong is told.
      {.arguments = {"--output=a.svg", "--trace", "--rule", "hebb", "a.txt"},
       .request = Request::usage_error,
       .output = "a.svg",
       .text = "a.txt",
       .problem = "unknown rule \"hebb\" (delta or perceptron)"},
  };
  for (const Row& row : rows) {
    // Rebuilds the command line as a label for failures, each argument led by a space, since the
    // checks below are the same lines for all rows and could not otherwise tell which row failed.
    std::string shown;
    for (const std::string_view argument : row.arguments) {
      shown += ' ';
      shown += argument;
    }
    const PlotOptions options = plot::parse_options(row.arguments);
    // EXPECT rather than ASSERT, so one wrong field hides neither the remaining fields nor the
    // later rows.
    EXPECT_EQ(options.request, row.request) << shown;
    EXPECT_EQ(options.rule, row.rule) << shown;
    EXPECT_EQ(options.output, row.output) << shown;
    EXPECT_EQ(options.text, row.text) << shown;
    EXPECT_EQ(options.problem, row.problem) << shown;
    EXPECT_EQ(options.max_epochs, row.max_epochs) << shown;
    EXPECT_EQ(options.grid, row.grid) << shown;
    EXPECT_EQ(options.format, row.format) << shown;
    EXPECT_EQ(options.png_width, row.png_width) << shown;
    EXPECT_EQ(options.slide, row.slide) << shown;
    EXPECT_EQ(options.view, row.view) << shown;
  }
}

// The name is built in three steps: directories are dropped, one trailing ".txt" is removed if
// present, and the format's ending is added. Dropping the directories is what puts the picture in
// the working directory and not beside the text.
TEST(PlotOptions, DefaultPictureNameIsTheTextsLastPartInTheWorkingDirectory) {
  EXPECT_EQ(plot::default_picture_name("and.txt"), "and.svg");
  EXPECT_EQ(plot::default_picture_name("examples/and.txt"), "and.svg");
  // The dot in "sets.v2" belongs to a directory and must not be taken for the start of an ending;
  // "xor" has none, so ".svg" is simply added.
  EXPECT_EQ(plot::default_picture_name("/data/sets.v2/xor"), "xor.svg");
  // Only a ".txt" at the very end is removed. Other endings stay in the name.
  EXPECT_EQ(plot::default_picture_name("notes.txt.bak"), "notes.txt.bak.svg");
  // The ending is matched by case, so ".TXT" is kept like any unknown ending.
  EXPECT_EQ(plot::default_picture_name("AND.TXT"), "AND.TXT.svg");
  // Without a second argument the format is svg, as in the calls above; here it selects the new
  // ending and leaves the rest of the derivation unchanged.
  EXPECT_EQ(plot::default_picture_name("examples/and.txt", PlotOptions::Format::png), "and.png");
  EXPECT_EQ(plot::default_picture_name("xor", PlotOptions::Format::html), "xor.html");
}

}  // namespace

}  // namespace trainers
