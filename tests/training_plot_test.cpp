// Whole runs of training_plot, each in a fresh folder: the golden pictures,
// every example's picture as XML and as rendered, what it says against what
// the trainers report, the command line and the run-time errors.
#include <expat.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "system/version.h"
#include "tests/end_to_end.h"

namespace trainers {

namespace {

using namespace end_to_end;

const std::filesystem::path EXAMPLES_PATH = EXAMPLES_DIR;
const char* const RULES[] = {"perceptron", "delta"};

std::string example_text(const std::string& name) {
  return read_file((EXAMPLES_PATH / (name + ".txt")).string());
}

// The examples: every training set in examples/.
std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_PATH)) {
    if (entry.path().extension() == ".txt") {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult run_plot(const TempDir& dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return testing_support::run_program(TRAINING_PLOT, dir.path(), options);
}

// Where two texts first differ: the line number and both lines, for a
// failure message that stays readable.
std::string first_difference(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string line_a;
  std::string line_e;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_e = static_cast<bool>(std::getline(e, line_e));
    if (!more_a && !more_e) {
      return "";
    }
    if (line_a != line_e || more_a != more_e) {
      return "line " + std::to_string(line) + ":\n  got      " + line_a + "\n  expected " + line_e;
    }
  }
}

const std::filesystem::path PICTURES_PATH = PICTURES_DIR;

// The golden pictures, byte for byte: AND and XOR (examples/expected), the
// refusal of the parity of three inputs, letters.txt with its input
// weights as a 5 x 7 image and XOR's slide of 50 epochs trained all the
// same (docs/pictures). After a deliberate change of
// the picture, look at the new ones and copy them over the expected ones:
//   cd examples && ../build/default/training_plot --output expected/and.svg and.txt
//   cd docs/pictures && ../../build/default/training_plot parity3.txt
//   cd examples && ../build/default/training_plot --grid 5x7 --output
//     ../docs/pictures/letters-grid.svg letters.txt   (one line)
//   cd examples && ../build/default/training_plot --slide --max-epochs 50
//     --output ../docs/pictures/xor-slide.svg xor.txt   (one line)
TEST(TrainingPlot, DrawsTheGoldenPictures) {
  struct Golden {
    std::string text;  // the training text, in the folder of `golden` or examples/
    std::vector<std::string> options;
    int status;
    std::filesystem::path golden;
  };
  const Golden goldens[] = {
      {"and.txt", {}, 0, EXAMPLES_PATH / "expected" / "and.svg"},
      {"xor.txt", {}, 1, EXAMPLES_PATH / "expected" / "xor.svg"},
      {"parity3.txt", {}, 1, PICTURES_PATH / "parity3.svg"},
      {"letters.txt", {"--grid", "5x7"}, 0, PICTURES_PATH / "letters-grid.svg"},
      {"xor.txt", {"--slide", "--max-epochs", "50"}, 1, PICTURES_PATH / "xor-slide.svg"},
  };
  for (const Golden& golden : goldens) {
    TempDir dir;
    const std::filesystem::path beside = golden.golden.parent_path() / golden.text;
    testing_support::write_file(
        dir.file(golden.text),
        read_file(
            (std::filesystem::exists(beside) ? beside : EXAMPLES_PATH / golden.text).string()));
    std::vector<std::string> arguments = golden.options;
    arguments.insert(arguments.end(), {"--output", "picture.svg", golden.text});
    const RunResult result = run_plot(dir, arguments);
    const std::string name = golden.golden.filename().string();
    EXPECT_EQ(result.status, golden.status) << name << ": " << result.err;
    EXPECT_EQ(result.out, "") << name;
    const std::string picture = dir.file("picture.svg");
    ASSERT_TRUE(testing_support::file_exists(picture)) << name;
    EXPECT_EQ(first_difference(read_file(picture), read_file(golden.golden.string())), "")
        << name << ": the picture differs from " << golden.golden.string();
  }
}

// What an XML parser saw of a picture.
struct ParsedSvg {
  std::string error;  // empty when well-formed
  std::string root;
  double width = 0;
  double height = 0;
  std::string outcome;               // the text of the element with id "outcome"
  std::vector<std::string> outside;  // positions and texts beyond the picture
};

// A run of text as drawn: where it starts, how it is anchored, its size.
struct TextPiece {
  double x = 0;
  std::string anchor = "start";
  double size = 13;
  bool rotated = false;
  std::string text;
};

struct ParseState {
  ParsedSvg parsed;
  int depth = 0;
  int outcome_depth = 0;  // the depth of the outcome's element while inside it, else 0
  // Font size and anchor in force at each depth, as the elements inherit them.
  std::vector<std::pair<double, std::string>> inherited{{13, "start"}};
  std::optional<TextPiece> piece;  // inside a <text>
};

// A text that runs past the picture's sides. The estimate is a low one for
// the fonts the pictures name, so a text it finds too wide is too wide.
void check_piece(ParseState& state) {
  if (!state.piece || state.piece->text.empty() || state.piece->rotated) {
    return;
  }
  const TextPiece& piece = *state.piece;
  std::size_t characters = 0;
  for (const char c : piece.text) {
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  const double width = static_cast<double>(characters) * piece.size * 0.5;
  const double left = piece.anchor == "end"      ? piece.x - width
                      : piece.anchor == "middle" ? piece.x - width / 2
                                                 : piece.x;
  if (left < 0 || left + width > state.parsed.width) {
    state.parsed.outside.push_back("text \"" + piece.text + "\"");
  }
  state.piece->text.clear();
}

void XMLCALL start_element(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<ParseState*>(data);
  if (state.depth++ == 0) {
    state.parsed.root = name;
  }
  std::map<std::string, std::string> values;
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    values[attributes[i]] = attributes[i + 1];
  }
  auto inherited = state.inherited.back();
  if (values.count("font-size")) {
    inherited.first = std::atof(values["font-size"].c_str());
  }
  if (values.count("text-anchor")) {
    inherited.second = values["text-anchor"];
  }
  state.inherited.push_back(inherited);
  if (state.parsed.root == name && state.depth == 1) {
    state.parsed.width = std::atof(values["width"].c_str());
    state.parsed.height = std::atof(values["height"].c_str());
    return;
  }
  const std::string element = name;
  if (element == "text") {
    state.piece = TextPiece{std::atof(values["x"].c_str()), inherited.second, inherited.first,
                            values.count("transform") > 0, ""};
  } else if (element == "tspan" && state.piece) {
    check_piece(state);
    if (values.count("x")) {
      state.piece->x = std::atof(values["x"].c_str());
    }
  }
  if (values["id"] == "outcome") {
    state.outcome_depth = state.depth;
  }
  // Every position given in pixels lies inside the picture.
  for (const char* x : {"x", "x1", "x2", "cx"}) {
    if (values.count(x) && values[x].find('%') == std::string::npos) {
      const double v = std::atof(values[x].c_str());
      if (v < 0 || v > state.parsed.width) {
        state.parsed.outside.push_back(std::string(name) + " " + x + "=" + values[x]);
      }
    }
  }
  for (const char* y : {"y", "y1", "y2", "cy"}) {
    if (values.count(y) && values[y].find('%') == std::string::npos) {
      const double v = std::atof(values[y].c_str());
      if (v < 0 || v > state.parsed.height) {
        state.parsed.outside.push_back(std::string(name) + " " + y + "=" + values[y]);
      }
    }
  }
}

void XMLCALL end_element(void* data, const XML_Char* name) {
  auto& state = *static_cast<ParseState*>(data);
  const std::string element = name;
  if (element == "tspan" || element == "text") {
    check_piece(state);
  }
  if (element == "text") {
    state.piece.reset();
  }
  state.inherited.pop_back();
  if (state.depth == state.outcome_depth) {
    state.outcome_depth = 0;
  }
  --state.depth;
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto& state = *static_cast<ParseState*>(data);
  if (state.piece) {
    state.piece->text.append(text, static_cast<std::size_t>(length));
  }
  if (state.outcome_depth > 0) {
    state.parsed.outcome.append(text, static_cast<std::size_t>(length));
  }
}

ParsedSvg parse_svg(const std::string& text) {
  ParseState state;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, start_element, end_element);
  XML_SetCharacterDataHandler(parser, characters);
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
    state.parsed.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return state.parsed;
}

// Draws every example by both rules into `dir` as NAME.RULE.svg.
void draw_every_example(const TempDir& dir) {
  for (const std::string& name : example_names()) {
    testing_support::write_file(dir.file(name + ".txt"), example_text(name));
    for (const char* rule : RULES) {
      const std::string picture = name + "." + rule + ".svg";
      const RunResult result = run_plot(dir, {"--rule", rule, "--output", picture, name + ".txt"});
      EXPECT_TRUE(result.status == 0 || result.status == 1) << picture << ": " << result.err;
    }
  }
}

TEST(TrainingPlot, EveryExamplesPictureIsWellFormedSvgInsideItsFrame) {
  TempDir dir;
  draw_every_example(dir);
  for (const std::string& name : example_names()) {
    for (const char* rule : RULES) {
      const std::string picture = name + "." + rule + ".svg";
      const ParsedSvg svg = parse_svg(read_file(dir.file(picture)));
      EXPECT_EQ(svg.error, "") << picture;
      EXPECT_EQ(svg.root, "svg") << picture;
      EXPECT_GT(svg.width, 0) << picture;
      EXPECT_GT(svg.height, 0) << picture;
      EXPECT_FALSE(svg.outcome.empty()) << picture;
      EXPECT_EQ(svg.outside, std::vector<std::string>{}) << picture;
    }
  }
}

// A set whose conflict has many patterns: the title's long sentence stays
// inside the picture too.
TEST(TrainingPlot, ALongConflictStaysInsideThePicture) {
  std::mt19937 random(7);
  const std::vector<Pattern> patterns =
      testing_support::random_patterns(random, 30, 120, 1, testing_support::Targets::random);
  TempDir dir;
  testing_support::write_file(dir.file("wide.txt"), testing_support::training_text(patterns));
  ASSERT_EQ(run_plot(dir, {"wide.txt"}).status, 1);
  const ParsedSvg svg = parse_svg(read_file(dir.file("wide.svg")));
  EXPECT_EQ(svg.error, "");
  EXPECT_TRUE(svg.outcome.starts_with("no weight vector separates patterns ")) << svg.outcome;
  EXPECT_GT(std::count(svg.outcome.begin(), svg.outcome.end(), ','), 10) << svg.outcome;
  EXPECT_EQ(svg.outside, std::vector<std::string>{});
}

// A PNG image read as 8-bit RGB.
struct Image {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;
};

std::optional<Image> read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGB;
  Image image{png.width, png.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(png))};
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&png, &white, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

// Renders every picture with rsvg-convert, where it is installed, and checks
// that each gives an image of the picture's size with content in it.
TEST(TrainingPlot, EveryExamplesPictureRenders) {
  const std::string converter = RSVG_CONVERT;
  if (converter.empty()) {
    GTEST_SKIP() << "rsvg-convert not found (Debian librsvg2-bin): pictures not rendered";
  }
  TempDir dir;
  draw_every_example(dir);
  for (const std::string& name : example_names()) {
    for (const char* rule : RULES) {
      const std::string stem = name + "." + rule;
      RunOptions options;
      options.arguments = {"-o", stem + ".png", stem + ".svg"};
      const RunResult result = testing_support::run_program(converter, dir.path(), options);
      ASSERT_EQ(result.status, 0) << stem << ": " << result.err;
      const std::optional<Image> image = read_png(dir.file(stem + ".png"));
      ASSERT_TRUE(image) << stem;
      const ParsedSvg svg = parse_svg(read_file(dir.file(stem + ".svg")));
      EXPECT_EQ(image->width, static_cast<unsigned>(svg.width)) << stem;
      EXPECT_EQ(image->height, static_cast<unsigned>(svg.height)) << stem;
      // Not blank: a fair share of the pixels is drawn, in several colours.
      std::size_t drawn = 0;
      std::map<unsigned, std::size_t> colours;
      for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        const unsigned colour =
            image->rgb[i] << 16 | image->rgb[i + 1] << 8 | static_cast<unsigned>(image->rgb[i + 2]);
        drawn += colour != 0xFFFFFF;
        ++colours[colour];
      }
      const std::size_t pixels = image->rgb.size() / 3;
      EXPECT_GT(drawn, pixels / 25) << stem << ": " << drawn << " of " << pixels << " drawn";
      EXPECT_LT(drawn, pixels / 2) << stem;
      EXPECT_GE(colours.size(), 4u) << stem;
    }
  }
}

// The PNG written in the program: asked for by --format png or by the
// name's ending, twice the picture's width unless --width says, the height
// in proportion; its pixels are those rsvg-convert gives for the SVG of the
// same run at the same size, where it is installed.
TEST(TrainingPlot, WritesThePictureAsPng) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  ASSERT_EQ(run_plot(dir, {"and.txt"}).status, 0);
  const ParsedSvg svg = parse_svg(read_file(dir.file("and.svg")));
  const struct {
    std::vector<std::string> arguments;
    std::string file;
    unsigned width;
  } rows[] = {
      {.arguments = {"--output", "a.png", "and.txt"}, .file = "a.png", .width = 1760},
      {.arguments = {"--format", "png", "and.txt"}, .file = "and.png", .width = 1760},
      {.arguments = {"--format=png", "--width", "880", "--output", "b.pic", "and.txt"},
       .file = "b.pic",
       .width = 880},
  };
  for (const auto& row : rows) {
    const RunResult result = run_plot(dir, row.arguments);
    ASSERT_EQ(result.status, 0) << row.file << ": " << result.err;
    EXPECT_TRUE(read_file(dir.file(row.file)).starts_with("\x89PNG\r\n\x1a\n")) << row.file;
    const std::optional<Image> image = read_png(dir.file(row.file));
    ASSERT_TRUE(image) << row.file;
    EXPECT_EQ(image->width, row.width) << row.file;
    EXPECT_EQ(image->height, static_cast<unsigned>(std::lround(svg.height * row.width / svg.width)))
        << row.file;
  }
  // --format svg wins over the name's ending.
  ASSERT_EQ(run_plot(dir, {"--format", "svg", "--output", "c.png", "and.txt"}).status, 0);
  EXPECT_EQ(read_file(dir.file("c.png")), read_file(dir.file("and.svg")));

  const std::string converter = RSVG_CONVERT;
  if (converter.empty()) {
    GTEST_SKIP() << "rsvg-convert not found (Debian librsvg2-bin): pixels not compared";
  }
  RunOptions options;
  options.arguments = {"-w", "880", "-b", "white", "-o", "rendered.png", "and.svg"};
  ASSERT_EQ(testing_support::run_program(converter, dir.path(), options).status, 0);
  const std::optional<Image> rendered = read_png(dir.file("rendered.png"));
  const std::optional<Image> written = read_png(dir.file("b.pic"));
  ASSERT_TRUE(rendered && written);
  EXPECT_EQ(rendered->width, written->width);
  EXPECT_EQ(rendered->height, written->height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < std::min(rendered->rgb.size(), written->rgb.size()); ++i) {
    differing += rendered->rgb[i] != written->rgb[i];
  }
  EXPECT_EQ(differing, 0u);
}

// What a trainer reported: how the run ended, the epochs, the corrections
// (perceptron_trainer), the weights.
struct Report {
  std::string outcome;  // the sentence training_plot should give for it
  std::int64_t epochs = 0;
  std::optional<std::int64_t> corrections;
  std::vector<double> weights;
};

// Reads the report lines (CR LF each) of either trainer.
Report read_report(const std::string& text, bool perceptron) {
  Report report;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  long long a = 0;
  long long b = 0;
  char list[256] = {};
  if (std::sscanf(line.c_str(), "V %lld. pruchodu", &a) == 1) {
    report.epochs = a;
    report.outcome = "ended after " + std::to_string(a) + (a == 1 ? " epoch" : " epochs");
  } else if (std::sscanf(line.c_str(),
                         "Po %lld. pruchodu trenovaci davkou se vahy opakuji (perioda %lld", &a,
                         &b) == 2) {
    report.epochs = a;
    report.outcome =
        "weights repeat after " + std::to_string(a) + " epochs with period " + std::to_string(b);
  } else if (std::sscanf(line.c_str(), "Vzor %lld ma pozadovany vystup %lld", &a, &b) == 2) {
    report.outcome = "pattern " + std::to_string(a) + " has target " + std::to_string(b) +
                     ", which is neither 0 nor 1";
    return report;
  } else if (std::sscanf(line.c_str(), "Vzory %255[0-9, a] nelze oddelit", list) == 1) {
    std::string numbers = list;
    numbers = numbers.substr(0, numbers.find_last_not_of(' ') + 1);
    const auto last = numbers.rfind(" a ");
    if (last != std::string::npos) {
      numbers.replace(last, 3, " and ");
    }
    report.outcome = "no weight vector separates patterns " + numbers;
    return report;
  } else {
    ADD_FAILURE() << "a report line not understood: " << line;
  }
  if (perceptron) {
    std::getline(lines, line);
    EXPECT_EQ(std::sscanf(line.c_str(), "Vektor vah byl zmenen %lld krat.", &a), 1) << line;
    report.corrections = a;
    if (report.outcome.starts_with("ended")) {
      report.outcome += ", " + std::to_string(a) + (a == 1 ? " correction" : " corrections");
    }
  }
  std::getline(lines, line);
  std::istringstream values(line.substr(line.find('(') + 1));
  double w = 0;
  while (values >> w) {
    report.weights.push_back(w);
  }
  return report;
}

// The epochs, corrections, weights and verdict of training_plot are those
// of the trainers, for every example by both rules.
TEST(TrainingPlot, TellsWhatTheTrainersReportOnEveryExample) {
  for (const std::string& name : example_names()) {
    for (const char* rule : RULES) {
      const bool perceptron = std::string(rule) == "perceptron";
      const std::string what = name + " by the " + rule + " rule";
      TempDir dir;
      testing_support::write_file(dir.file(name + ".txt"), example_text(name));
      RunOptions typed;
      typed.input = name + "\n";
      const RunResult trainer = testing_support::run_program(
          perceptron ? PERCEPTRON_TRAINER : DELTA_TRAINER, dir.path(), typed);
      const std::string prompt = perceptron ? PERCEPTRON_PROMPT : DELTA_PROMPT;
      ASSERT_TRUE(trainer.out.starts_with(prompt)) << what;
      const Report report = read_report(
          perceptron ? read_file(dir.file("vystup.txt")) : trainer.out.substr(prompt.size()),
          perceptron);

      const RunResult picture = run_plot(dir, {"--rule", rule, name + ".txt"});
      EXPECT_EQ(picture.status, trainer.status) << what;

      const RunResult trace = run_plot(dir, {"--rule", rule, "--trace", name + ".txt"});
      EXPECT_EQ(trace.status, trainer.status) << what;
      std::istringstream lines(trace.out);
      std::string line;
      std::getline(lines, line);
      EXPECT_TRUE(line.starts_with("epoch,errors,w1,")) << what << ": " << line;
      std::int64_t epochs = 0;
      std::int64_t mistakes = 0;
      std::vector<double> weights;
      while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        EXPECT_EQ(std::stoll(field), ++epochs) << what;
        std::getline(fields, field, ',');
        mistakes += std::stoll(field);
        weights.clear();
        while (std::getline(fields, field, ',')) {
          weights.push_back(std::stod(field));
        }
      }
      EXPECT_EQ(epochs, report.epochs) << what;
      if (report.epochs > 0) {
        EXPECT_EQ(weights, report.weights) << what;
      }
      if (report.corrections) {
        EXPECT_EQ(mistakes, *report.corrections) << what;
      }
      // The delta rule's report counts no errors; the picture adds those
      // of the trace's epochs.
      std::string outcome = report.outcome;
      if (!perceptron && trainer.status == 0) {
        outcome += ", " + std::to_string(mistakes) + (mistakes == 1 ? " error" : " errors");
      }
      EXPECT_EQ(parse_svg(read_file(dir.file(name + ".svg"))).outcome, outcome) << what;
    }
  }
}

TEST(TrainingPlot, CommandLine) {
  const std::string usage =
      "usage: training_plot [--rule delta|perceptron] [--output FILE | --trace | --steps]\n"
      "                     [--max-epochs N] [--grid WxH] [--format svg|png]\n"
      "                     [--width PIXELS] [--slide] [--view X0,X1[,Y0,Y1]] [--log-epochs]\n"
      "                     [--html] TEXT\n";
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // when not "*": all of standard output
    std::string err;
  };
  const std::vector<Row> rows = {
      {.arguments = {},
       .status = 2,
       .out = "",
       .err = "training_plot: no training text named\n" + usage},
      {.arguments = {"a.txt", "b.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: more than one training text named\n" + usage},
      {.arguments = {"--rule", "hebb", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: unknown rule \"hebb\" (delta or perceptron)\n" + usage},
      {.arguments = {"--colour\x1b[31m", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: unknown option \"--colour\\x1b[31m\"\n" + usage},
      {.arguments = {"--version"},
       .status = 0,
       .out = "training_plot " TRAINERS_VERSION "\n",
       .err = ""},
      {.arguments = {"--rule=delta", "--rule=delta", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --rule given more than once\n" + usage},
      {.arguments = {"--output", "a.svg", "--output", "b.svg", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --output given more than once\n" + usage},
      {.arguments = {"--trace", "--output", "a.svg", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --trace writes no picture, so it takes no --output\n" + usage},
      {.arguments = {"--max-epochs", "0", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --max-epochs takes a whole number from 1, not \"0\"\n" + usage},
      {.arguments = {"--grid=5x", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --grid takes WxH, two whole numbers from 1 such as 5x7, not "
              "\"5x\"\n" +
              usage},
      {.arguments = {"--trace", "--grid", "5x7", "a.txt"},
       .status = 2,
       .out = "",
       .err = "training_plot: --trace writes no picture, so it takes no --grid\n" + usage},
      {.arguments = {"--help"}, .status = 0, .out = "*", .err = ""},
      {.arguments = {"-h"}, .status = 0, .out = "*", .err = ""},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const RunResult result = run_plot(dir, row.arguments);
    std::string shown;
    for (const std::string& argument : row.arguments) {
      shown += ' ';
      shown += argument;
    }
    EXPECT_EQ(result.status, row.status) << shown;
    if (row.out == "*") {
      EXPECT_TRUE(result.out.starts_with(usage)) << shown;
    } else {
      EXPECT_EQ(result.out, row.out) << shown;
    }
    EXPECT_EQ(result.err, row.err) << shown;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << shown << ": nothing is written";
  }
}

// The base name the trainers take names the same text as its file name:
// the same picture, the same trace. A file of the name itself comes first,
// and a name that leads to nothing is told as given.
TEST(TrainingPlot, TakesTheTrainersBaseName) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  ASSERT_EQ(run_plot(dir, {"and.txt"}).status, 0);
  const std::string picture = read_file(dir.file("and.svg"));
  std::filesystem::remove(dir.file("and.svg"));
  ASSERT_EQ(run_plot(dir, {"and"}).status, 0);
  EXPECT_EQ(read_file(dir.file("and.svg")), picture);
  EXPECT_EQ(run_plot(dir, {"--trace", "and"}).out, run_plot(dir, {"--trace", "and.txt"}).out);

  testing_support::write_file(dir.file("and"), XOR_TEXT);
  EXPECT_EQ(run_plot(dir, {"--rule=delta", "and"}).status, 1) << "the file and (XOR) is read";

  const RunResult missing = run_plot(dir, {"or"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.starts_with("training_plot: or: ")) << missing.err;
}

TEST(TrainingPlot, TraceIsOneCsvLinePerEpoch) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  const RunResult result = run_plot(dir, {"--trace", "and.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "epoch,errors,w1,w2,w3\n1,1,1,1,1\n2,3,2,1,0\n3,3,2,1,-1\n4,2,2,2,-1\n5,1,2,1,-2\n"
            "6,0,2,1,-2\n");
  EXPECT_FALSE(testing_support::file_exists(dir.file("and.svg")));
}

// --steps: one line a step whose weights after the last step of each epoch
// are the trace's weights of that epoch, and whose changed steps in an
// epoch are the trace's errors of it, by both rules; a wrap's warning
// before its step; the comments of the trace at the end; a run too long for
// the table a usage error.
TEST(TrainingPlot, StepsAgreeWithTheTrace) {
  const struct {
    std::string name;
    std::string text;
    std::vector<std::string> options;
    int status;
    std::string last_comment;  // the table's last line when a comment
  } rows[] = {
      {"and", AND_TEXT, {}, 0, ""},
      {"and-delta", AND_TEXT, {"--rule", "delta"}, 0, ""},
      {"slow", "A 21 1 1\r\nB 22 1 0\r\nC 0 0 0\r\n", {}, 0, ""},
      {"stopped",
       "A 21 1 1\r\nB 22 1 0\r\nC 0 0 0\r\n",
       {"--max-epochs", "7"},
       0,
       "# stopped after epoch 7 as --max-epochs asked"},
      {"wrap", "A 200 1\r\nB, 1 1\r\n", {}, 0, ""},
      {"xor-delta",
       XOR_TEXT,
       {"--rule", "delta", "--max-epochs", "5"},
       1,
       "# no weights separate the set: these 5 epochs were trained to show that training never "
       "ends"},
  };
  for (const auto& row : rows) {
    TempDir dir;
    testing_support::write_file(dir.file("t.txt"), row.text);
    std::vector<std::string> arguments = row.options;
    arguments.insert(arguments.end(), {"--trace", "t.txt"});
    const RunResult trace = run_plot(dir, arguments);
    arguments[arguments.size() - 2] = "--steps";
    const RunResult steps = run_plot(dir, arguments);
    EXPECT_EQ(steps.status, row.status) << row.name << ": " << steps.err;
    EXPECT_EQ(steps.err, trace.err) << row.name;
    // The trace's epochs: errors and weights.
    std::map<long long, std::pair<long long, std::string>> epochs;
    std::istringstream trace_lines(trace.out);
    std::string line;
    std::getline(trace_lines, line);
    while (std::getline(trace_lines, line)) {
      if (line.starts_with("#")) {
        continue;
      }
      const std::size_t first = line.find(',');
      const std::size_t second = line.find(',', first + 1);
      epochs[std::stoll(line.substr(0, first))] = {
          std::stoll(line.substr(first + 1, second - first - 1)), line.substr(second + 1)};
    }
    ASSERT_FALSE(epochs.empty()) << row.name;
    std::istringstream step_lines(steps.out);
    std::getline(step_lines, line);
    EXPECT_TRUE(line.starts_with("epoch,step,pattern,label,net_input,output,target,changed,w1"))
        << line;
    std::map<long long, long long> changed;
    std::map<long long, std::string> last_weights;
    std::string last_line;
    long long step = 0;
    while (std::getline(step_lines, line)) {
      last_line = line;
      if (line.starts_with("#")) {
        continue;
      }
      // epoch,step,pattern,label,net_input,output,target,changed,w...
      // Fields apart at commas outside quotes.
      std::vector<std::string> fields(1);
      bool quoted = false;
      for (const char c : line) {
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ',' && !quoted) {
          fields.emplace_back();
        } else {
          fields.back() += c;
        }
      }
      ASSERT_GE(fields.size(), 9u) << line;
      EXPECT_EQ(std::stoll(fields[1]), ++step) << line;
      const long long epoch = std::stoll(fields[0]);
      changed[epoch] += std::stoll(fields[7]);
      // The output is that of the net input.
      EXPECT_EQ(fields[5], std::stod(fields[4]) > 0 ? "1" : "0") << line;
      std::string weights;
      for (std::size_t i = 8; i < fields.size(); ++i) {
        weights += (i > 8 ? "," : "") + fields[i];
      }
      last_weights[epoch] = weights;
    }
    ASSERT_EQ(last_weights.size(), epochs.size()) << row.name;
    for (const auto& [epoch, errors_and_weights] : epochs) {
      EXPECT_EQ(last_weights[epoch], errors_and_weights.second) << row.name << ", epoch " << epoch;
      EXPECT_EQ(changed[epoch], errors_and_weights.first) << row.name << ", epoch " << epoch;
    }
    if (!row.last_comment.empty()) {
      EXPECT_EQ(last_line, row.last_comment) << row.name;
    }
    if (row.name == "and") {
      // The picture names, on a line's label, the patterns whose
      // corrections in its epoch moved it there: those the steps changed.
      std::map<long long, std::string> corrected;
      std::istringstream again(steps.out);
      std::getline(again, line);
      while (std::getline(again, line)) {
        std::vector<std::string> cells;
        std::istringstream parts(line);
        for (std::string cell; std::getline(parts, cell, ',');) {
          cells.push_back(cell);
        }
        if (cells[7] == "1") {
          std::string& names = corrected[std::stoll(cells[0])];
          names += names.empty() ? "" : " ";
          names += cells[3];
        }
      }
      ASSERT_EQ(run_plot(dir, {"--output", "t.svg", "t.txt"}).status, 0);
      const std::string picture = read_file(dir.file("t.svg"));
      const std::size_t labels = picture.find("<g id=\"epoch-labels\"");
      ASSERT_NE(labels, std::string::npos);
      const std::string group = picture.substr(labels, picture.find("</g>", labels) - labels);
      const std::regex label(">([0-9]+): ([^<]*)<");
      int named = 0;
      for (auto it = std::sregex_iterator(group.begin(), group.end(), label);
           it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[2].str(), corrected[std::stoll((*it)[1])]) << (*it)[0];
        ++named;
      }
      EXPECT_GT(named, 0) << group;
    }
    if (row.name == "wrap") {
      // The warning stands just before the step it happened in, and the
      // label with a comma is quoted.
      EXPECT_NE(steps.out.find("\n# warning: epoch 2, pattern 1 \"A\": the net input 40001 "
                               "overflows 16 bits and reads as -25535; "),
                std::string::npos)
          << steps.out;
      EXPECT_NE(steps.out.find(",-25535,0,1,1,400,2\n"), std::string::npos) << steps.out;
      EXPECT_NE(steps.out.find(",2,\"B,\","), std::string::npos) << steps.out;
    }
  }
  // Beyond 10000 steps: a usage error that tells how to cut the run.
  TempDir dir;
  testing_support::write_file(dir.file("long.txt"),
                              read_file((PICTURES_PATH / "twenty-inputs.txt").string()));
  const RunResult long_run = run_plot(dir, {"--steps", "long.txt"});
  EXPECT_EQ(long_run.status, 2);
  EXPECT_EQ(long_run.out, "");
  EXPECT_TRUE(long_run.err.starts_with(
      "training_plot: --steps writes runs of at most 10000 steps, and this one goes on past "
      "epoch 250 of 40 patterns: cut it with --max-epochs 250 or fewer\nusage: "))
      << long_run.err;
  EXPECT_EQ(run_plot(dir, {"--steps", "--max-epochs", "250", "long.txt"}).status, 0);
}

// The first wrap of the 16-bit sums: the warning on standard error as the
// trainer gives it, a line of its own in the trace before the epoch it
// happened in, and a line under the picture's title.
TEST(TrainingPlot, TellsTheFirstWrapInTheTraceAndThePicture) {
  TempDir dir;
  testing_support::write_file(dir.file("wrap.txt"), "A 200 1\r\n");
  const std::string words =
      "epoch 2, pattern 1 \"A\": the net input 40001 overflows 16 bits and reads as -25535; "
      "from here on the run no longer follows the perceptron rule and may never end "
      "(delta_trainer trains the same rule without that limit)";
  const RunResult trace = run_plot(dir, {"--trace", "wrap.txt"});
  EXPECT_EQ(trace.status, 0);
  EXPECT_EQ(trace.out,
            "epoch,errors,w1,w2\n1,1,200,1\n# warning: " + words + "\n2,1,400,2\n3,0,400,2\n");
  EXPECT_EQ(trace.err, "training_plot: warning: " + words + "\n");

  const RunResult picture = run_plot(dir, {"wrap.txt"});
  EXPECT_EQ(picture.status, 0);
  EXPECT_EQ(picture.err, trace.err);
  EXPECT_NE(read_file(dir.file("wrap.svg"))
                .find(">the 16-bit sums wrapped in epoch 2 at A (1): from there on the run no "
                      "longer follows the perceptron rule</text>"),
            std::string::npos);
  // The delta rule has no 16-bit sums to wrap.
  const RunResult delta = run_plot(dir, {"--rule", "delta", "--trace", "wrap.txt"});
  EXPECT_EQ(delta.err, "");
  EXPECT_EQ(delta.out.find('#'), std::string::npos);
}

// A run of many epochs: its chart in at most a thousand columns, the picture
// small, the trace still one line per epoch.
TEST(TrainingPlot, SummarisesLongRunsIntoAFewColumns) {
  TempDir dir;
  // The bias weight has to reach about -1000 times w1, one step an epoch.
  testing_support::write_file(dir.file("slow.txt"),
                              "A 1000 0 0\r\nB 1001 0 1\r\nC 0 1 0\r\nD 5 -3 0\r\n");
  ASSERT_EQ(run_plot(dir, {"slow.txt"}).status, 0);
  const std::string picture = read_file(dir.file("slow.svg"));
  const std::string outcome = parse_svg(picture).outcome;
  ASSERT_TRUE(outcome.starts_with("ended after ")) << outcome;
  // Its digits grouped by three with thin spaces.
  std::string digits;
  for (std::size_t at = 12; at < outcome.size() && outcome[at] != ' '; ++at) {
    if (outcome.compare(at, 3, "\u2009") == 0) {
      at += 2;
    } else {
      digits += outcome[at];
    }
  }
  EXPECT_NE(outcome.substr(0, outcome.find(" epochs")).find("\u2009"), std::string::npos);
  const long long epochs = std::stoll(digits);
  EXPECT_GT(epochs, 20000);
  const std::size_t chart = picture.find("<g id=\"mistakes\"");
  ASSERT_NE(chart, std::string::npos);
  std::size_t columns = 0;
  for (std::size_t at = picture.find("<rect", chart); at < picture.find("</g>", chart);
       at = picture.find("<rect", at + 1)) {
    ++columns;
  }
  EXPECT_GT(columns, 0u);
  EXPECT_LE(columns, 1000u);
  EXPECT_LT(picture.size(), 100'000u);

  // Its 16-bit sums wrap in epoch 6, which the trace tells in a line of
  // its own.
  const RunResult trace = run_plot(dir, {"--trace", "slow.txt"});
  EXPECT_EQ(trace.status, 0);
  EXPECT_EQ(std::count(trace.out.begin(), trace.out.end(), '\n'), epochs + 2);
  const std::size_t note = trace.out.find("\n# warning: epoch 6, pattern 1 \"A\": ");
  ASSERT_NE(note, std::string::npos);
  EXPECT_EQ(std::count(trace.out.begin(), trace.out.end(), '#'), 1);
  EXPECT_EQ(trace.out.find("\n6,"), trace.out.find('\n', note + 1));
}

// --max-epochs stops a run still going there, in the picture and in the
// trace, with exit status 0; a run that ends before is drawn as ever.
// --grid must fit the inputs.
TEST(TrainingPlot, StopsAtMaxEpochsAndDrawsTheGridAsked) {
  TempDir dir;
  testing_support::write_file(dir.file("slow.txt"), "A 21 1 1\r\nB 22 1 0\r\nC 0 0 0\r\n");
  testing_support::write_file(dir.file("and.txt"), example_text("and"));
  const RunResult stopped = run_plot(dir, {"--max-epochs", "5", "slow.txt"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(parse_svg(read_file(dir.file("slow.svg"))).outcome,
            "stopped after 5 epochs as --max-epochs asked, before training ended: 10 corrections "
            "so far");
  const RunResult trace = run_plot(dir, {"--max-epochs=5", "--trace", "slow.txt"});
  EXPECT_EQ(trace.status, 0);
  EXPECT_EQ(std::count(trace.out.begin(), trace.out.end(), '\n'), 7) << trace.out;
  EXPECT_TRUE(trace.out.ends_with("\n5,2,-5,0,0\n# stopped after epoch 5 as --max-epochs asked\n"))
      << trace.out;
  EXPECT_EQ(run_plot(dir, {"--max-epochs", "6", "and.txt"}).status, 0);
  EXPECT_EQ(parse_svg(read_file(dir.file("and.svg"))).outcome,
            "ended after 6 epochs, 10 corrections");

  const RunResult grid = run_plot(dir, {"--grid", "2x2", "--output", "g.svg", "and.txt"});
  EXPECT_EQ(grid.status, 2);
  EXPECT_TRUE(grid.err.starts_with(
      "training_plot: --grid 2x2 has 4 cells, but the patterns have 2 inputs\nusage: "))
      << grid.err;
  EXPECT_FALSE(testing_support::file_exists(dir.file("g.svg")));
}

// Ctrl-C during training stops it after its epoch: the trace (or the
// picture) of the epochs so far is written whole, and the status is 255.
TEST(TrainingPlot, AnInterruptStopsTrainingAndKeepsTheEpochsSoFar) {
  TempDir dir;
  // Tens of millions of epochs by the delta rule.
  testing_support::write_file(dir.file("huge.txt"),
                              "A 32000 0 0\r\nB 32001 0 1\r\nC 0 1 0\r\nD 5 -3 0\r\n");
  RunOptions options;
  options.arguments = {"--rule", "delta", "--trace", "huge.txt"};
  options.wait_for = "\n20000,";
  options.at_text = RunOptions::Action::interrupt;
  const RunResult result = testing_support::run_program(TRAINING_PLOT, dir.path(), options);
  EXPECT_EQ(result.status, 255) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(result.out.ends_with("\n"));
  // Every epoch up to the last one written, one after the other.
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  std::int64_t epochs = 0;
  while (std::getline(lines, line) && !line.starts_with('#')) {
    ASSERT_EQ(line.substr(0, line.find(',')), std::to_string(++epochs));
  }
  EXPECT_GT(epochs, 20000);
  EXPECT_EQ(line, "# stopped after epoch " + std::to_string(epochs) + " by an interrupt (Ctrl-C)");
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST(TrainingPlot, WritesThePictureWhereAsked) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sets");
  testing_support::write_file(dir.file("sets/and.txt"), AND_TEXT);
  EXPECT_EQ(run_plot(dir, {"sets/and.txt"}).status, 0);
  EXPECT_TRUE(testing_support::file_exists(dir.file("and.svg")));
  EXPECT_FALSE(testing_support::file_exists(dir.file("sets/and.svg")));
  EXPECT_EQ(run_plot(dir, {"--output=sets/p.svg", "sets/and.txt"}).status, 0);
  EXPECT_EQ(read_file(dir.file("sets/p.svg")), read_file(dir.file("and.svg")));
  // "-" is standard output; a file of that name is "./-".
  const RunResult piped = run_plot(dir, {"--output", "-", "sets/and.txt"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, read_file(dir.file("and.svg")));
  EXPECT_FALSE(testing_support::file_exists(dir.file("-")));
  EXPECT_EQ(run_plot(dir, {"--output", "./-", "sets/and.txt"}).status, 0);
  EXPECT_EQ(read_file(dir.file("-")), read_file(dir.file("and.svg")));

  struct Row {
    const char* output;
    std::string out;
  };
  std::filesystem::create_directory(dir.path() / "taken.svg");
  for (const Row& row : {Row{"missing/p.svg", "Runtime error 003 at 0006:0001.\r\n"},
                         Row{"taken.svg", "Runtime error 005 at 0006:0001.\r\n"}}) {
    const RunResult result = run_plot(dir, {"--output", row.output, "sets/and.txt"});
    EXPECT_EQ(result.out, row.out) << row.output;
    EXPECT_EQ(result.status, std::stoi(row.out.substr(14, 3))) << row.output;
    EXPECT_TRUE(result.err.starts_with(std::string("training_plot: ") + row.output + ": "))
        << result.err;
  }
}

// A picture is written whole or not at all: a write that fails, beyond the
// file-size limit (SIGXFSZ at its default action, as a shell leaves it) or on
// a full device, ends the run with 101 and removes the cut picture, which
// has already replaced an earlier one; a device is never removed. A working
// directory removed under the run is told as gone.
TEST(TrainingPlot, APictureIsWrittenWholeOrNotAtAll) {
  struct Row {
    const char* what;
    std::vector<std::string> arguments = {};  // before the text's path
    RunOptions options = {};
    std::string out;
    std::string err;
    std::string left = {};  // a file still there afterwards
    std::string gone = {};  // a file not there afterwards
  };
  RunOptions size_limit;
  size_limit.file_size_limit = 4096;
  RunOptions removed;
  removed.working_directory_removed = true;
  const Row rows[] = {
      {.what = "a file-size limit",
       .options = size_limit,
       .out = "Runtime error 101 at 0006:0002.\r\n",
       .err = "training_plot: and.svg: File too large (the cut picture was removed)\n",
       .gone = "work/and.svg"},
      {.what = "a full device",
       .arguments = {"--output", "/dev/full"},
       .out = "Runtime error 101 at 0006:0002.\r\n",
       .err = "training_plot: /dev/full: No space left on device\n",
       .left = "/dev/full"},
      {.what = "the working directory removed",
       .options = removed,
       .out = "Runtime error 003 at 0006:0001.\r\n",
       .err = "training_plot: and.svg: No such file or directory (the working directory no "
              "longer exists)\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    std::filesystem::create_directory(dir.path() / "work");
    // An earlier picture, which the new one replaces.
    if (!row.options.working_directory_removed) {
      testing_support::write_file(dir.file("work/and.svg"), "<svg/>");
    }
    RunOptions options = row.options;
    options.arguments = row.arguments;
    options.arguments.push_back(dir.file("and.txt"));
    const RunResult result =
        testing_support::run_program(TRAINING_PLOT, dir.path() / "work", options);
    EXPECT_EQ(result.status, std::stoi(row.out.substr(14, 3))) << row.what;
    EXPECT_EQ(result.out, row.out) << row.what;
    EXPECT_EQ(result.err, row.err) << row.what;
    if (!row.left.empty()) {
      EXPECT_TRUE(std::filesystem::exists(row.left)) << row.what;
    }
    if (!row.gone.empty()) {
      EXPECT_FALSE(testing_support::file_exists(dir.file(row.gone))) << row.what;
    }
  }
}

// A faulty text stops training_plot as it stops the trainer of the rule,
// and a doubtful one draws the same warnings: the same message, status and
// lines on standard error.
TEST(TrainingPlot, StopsAndWarnsAsTheTrainersDo) {
  struct Row {
    const char* what;
    std::string text;  // written as t.txt; none when empty
  };
  const Row rows[] = {
      {.what = "a missing text", .text = ""},
      {.what = "a value that is not a number", .text = "A 1 1\r\nB x 0\r\n"},
      {.what = "a bare line feed on the first line", .text = "A 1 1\nB 0 0\r\n"},
      {.what = "a long label", .text = "LABEL6 1 1\r\n"},
      {.what = "a value beyond 16 bits", .text = "A 40000 1\r\n"},
      {.what = "16-bit sums that wrap", .text = "A 0 0 1\r\nB 0 -32768 0\r\n"},
      {.what = "no value on the first line", .text = "A\r\n"},
      {.what = "a line with a value too many", .text = "A 1 1\r\nB 0 1 0\r\nC 1 0\r\n"},
      {.what = "values missing at the end", .text = "A 1 1\r\nB 0"},
      {.what = "a target of 2, told by the perceptron rule only", .text = "A 1 1\r\nB 0 2\r\n"},
      {.what = "labels that are all numbers", .text = "1 1 1\r\n2 0 0\r\n"},
      {.what = "a line with a value too few", .text = "A 1 1\r\nB 0\r\nC 1 0\r\n"},
      {.what = "a pattern beyond record 32767", .text = testing_support::text_of_size(255, 130)},
  };
  for (const Row& row : rows) {
    for (const char* rule : RULES) {
      const bool perceptron = std::string(rule) == "perceptron";
      const std::string what = std::string(row.what) + " by the " + rule + " rule";
      TempDir dir;
      if (!row.text.empty()) {
        testing_support::write_file(dir.file("t.txt"), row.text);
      }
      RunOptions typed;
      typed.input = "t\n";
      const RunResult trainer = testing_support::run_program(
          perceptron ? PERCEPTRON_TRAINER : DELTA_TRAINER, dir.path(), typed);
      const std::string prompt = perceptron ? PERCEPTRON_PROMPT : DELTA_PROMPT;
      const RunResult plot = run_plot(dir, {"--rule", rule, "t.txt"});
      EXPECT_EQ(plot.status, trainer.status) << what;
      const bool stopped = trainer.out.find("Runtime error") != std::string::npos;
      if (stopped) {
        EXPECT_EQ(plot.out, trainer.out.substr(prompt.size())) << what;
        EXPECT_FALSE(testing_support::file_exists(dir.file("t.svg"))) << what;
      }
      const std::string program = perceptron ? "perceptron_trainer" : "delta_trainer";
      std::string explanation = trainer.err;
      for (std::size_t at; (at = explanation.find(program + ": ")) != std::string::npos;) {
        explanation.replace(at, program.size(), "training_plot");
      }
      // The store's name stands where the trainers read the store; training_plot
      // holds the patterns in memory.
      if (plot.status == system::ARITHMETIC_OVERFLOW) {
        EXPECT_TRUE(
            plot.err.ends_with("pattern 130 starts at record 32895, beyond the last "
                               "numbered record 32767\n"))
            << plot.err;
        continue;
      }
      EXPECT_EQ(plot.err, explanation) << what;
    }
  }
}

}  // namespace

}  // namespace trainers
