/*
 * Runs the plotting program from its arguments to its exit status: it checks the request, reads
 * the training text, trains, and writes a picture, a trace by epochs or a table of steps. The
 * checks come first, so that a wrong request ends before any training and before an output file is
 * touched. The three kinds of output share one RunConsole for the status line, the warnings and
 * the explanation of a refusal, and each fills the same TrainingRecord, from which the exit status
 * is taken at the end. A trace is written in blocks while training goes on; the table and the
 * picture are made only after it.
 */
#include "plot/training_plot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "plot/html_page.h"
#include "plot/plot_options.h"
#include "plot/plot_training.h"
#include "plot/png_picture.h"
#include "plot/step_table.h"
#include "plot/svg_document.h"
#include "plot/training_picture.h"
#include "system/command_line.h"
#include "system/os_file.h"
#include "system/runtime_error.h"
#include "system/signals.h"
#include "training/departure.h"
#include "training/progress_line.h"
#include "training/run_sequence.h"
#include "trainset/training_text.h"

namespace trainers::plot {
namespace {

// Printed after USAGE. The limits are spelled out in the text, so a change to one in the code,
// such as MOST_STEPS, has to be made here too.
constexpr std::string_view HELP =
    "Trains one threshold unit on the training text TEXT as delta_trainer or\n"
    "perceptron_trainer does, and draws the run as an SVG (or PNG) picture. TEXT is a\n"
    "file name, or the base name the trainers take: \"and\" for and.txt.\n"
    "\n"
    "  --rule RULE    delta or perceptron (the default): the rule and its limits\n"
    "  --output FILE  the picture (default: TEXT's name with .svg for .txt, in\n"
    "                 the working directory); - writes it on standard output\n"
    "  --max-epochs N at most N epochs: a run still going after epoch N is\n"
    "                 stopped there and drawn, its title saying so; a set that no\n"
    "                 weights separate is still refused (status 1), but trained\n"
    "                 N epochs all the same and drawn, to show it never ends\n"
    "  --grid WxH     the input weights drawn as an image of W x H cells beside\n"
    "                 the chart (W times H must be the number of inputs), for\n"
    "                 sets of images such as letters.txt, 5x7\n"
    "  --trace        no picture: one CSV line per epoch on standard output,\n"
    "                 epoch,errors,w1,...,wn (errors: the corrections of the\n"
    "                 perceptron rule); the first wrap of the perceptron rule's\n"
    "                 16-bit sums adds a line \"# warning: ...\" before its epoch,\n"
    "                 and a stopped run ends in \"# stopped after epoch N ...\";\n"
    "                 it takes no option of the picture\n"
    "  --steps        no picture: one CSV line per step (a pattern learnt) on\n"
    "                 standard output, epoch,step,pattern,label,net_input,\n"
    "                 output,target,changed,w1,...,wn, the net input as the unit\n"
    "                 computes it (16 bits under the perceptron rule), the\n"
    "                 weights after the step; for runs of at most 10000 steps\n"
    "                 (epochs times patterns: --max-epochs cuts a longer one)\n"
    "  --format FORMAT svg (the default) or png, a PNG image rendered by librsvg;\n"
    "                 an --output name ending in .png gives png too\n"
    "  --width PIXELS the PNG's width, 100 to 10000 (default: twice the\n"
    "                 picture's own width)\n"
    "  --slide        for a slide: larger type, the legend cut to its symbols\n"
    "  --view X0,X1,Y0,Y1  the plane of two inputs held at x1 from X0 to X1 and\n"
    "                 x2 from Y0 to Y1 (X0,X1 alone: the axis of one input), so\n"
    "                 that two runs can be compared; patterns outside are counted\n"
    "  --html         one self-contained HTML page instead of the picture: a\n"
    "                 slider and buttons step through the epochs (and the steps\n"
    "                 of a run of at most 2000), the line or the weights moving,\n"
    "                 each correction's pattern marked; \"#epoch=N\" or\n"
    "                 \"#step=S\" in its address picks the place (default name:\n"
    "                 TEXT's with .html; an --output name ending in .html too)\n"
    "  --log-epochs   the chart of errors per epoch on a logarithmic axis of\n"
    "                 epochs, for long runs: their spread as a band, their mean\n"
    "                 as a line\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "Each option may be given once. Ctrl-C during training stops it and draws\n"
    "the epochs so far.\n"
    "\n"
    "Exit status: 0 after the picture (also of a run stopped by --max-epochs),\n"
    "1 when training could never end (the picture shows why), 2 for a usage\n"
    "error, 255 after Ctrl-C, else the run-time error code.\n";

// Writes the trace, one CSV line per epoch, to the console output in blocks.
class TraceWriter {
 public:
  // Only puts the header into the buffer; nothing is written until a block is full or flush is
  // called. n includes the bias weight, so a set of two inputs gives "epoch,errors,w1,w2,w3" and
  // the last column is the bias weight. The console is kept by reference and must outlive the
  // writer.
  TraceWriter(const system::Console& console, int n) : console_(console) {
    text_ = "epoch,errors";
    for (int i = 1; i <= n; ++i) {
      text_ += ",w";
      text_ += std::to_string(i);
    }
    text_ += '\n';
  }
  void epoch(std::int64_t epochs, std::int64_t mistakes, std::span<const double> w) {
    text_ += std::to_string(epochs);
    text_ += ',';
    text_ += std::to_string(mistakes);
    for (const double weight : w) {
      text_ += ',';
      text_ += weight_text(weight);
    }
    text_ += '\n';
    // Tested only after a whole line, so a block never ends in the middle of one and the buffer
    // grows past 64 KiB by little more than the last line. A long run is thus traced without being
    // held in memory.
    if (text_.size() >= BLOCK) {
      flush();
    }
  }
  // A line of its own, "# " and `words`, between two epochs' lines.
  void comment(std::string_view words) {
    text_ += "# ";
    text_ += words;
    text_ += '\n';
  }
  // Has to be called once more after the last line: the class has no destructor that writes, and
  // what is still in the buffer would be lost.
  void flush() {
    system::write_console(console_, text_, system::where::trace_write);
    text_.clear();
  }

 private:
  static constexpr std::size_t BLOCK = 64 * 1024;
  const system::Console& console_;
  std::string text_;
};

// Removes `name` when it is still the regular file `written` itself (not a
// link to it, a device or a pipe); true when it was removed.
bool remove_written_file(const std::string& name, std::optional<system::FileIdentity> written) {
  struct stat info {};
  // The tests run from left to right and unlink comes last, so a single failure leaves the name
  // alone. lstat looks at the name itself, so a symbolic link fails the regular-file test, as does
  // a device such as /dev/null. Device and inode number together tell whether another file has
  // taken the name since. Without a known identity nothing is removed.
  return written && ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         system::FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)} == *written &&
         ::unlink(name.c_str()) == 0;
}

// Writes the picture whole, or leaves none: a picture cut short by a full
// disk or a file-size limit would still open in a viewer as if it were all
// there, so a failed write or close removes what was written.
void write_picture(const std::string& name, const std::string& svg) {
  system::File file = system::File::create(name, system::where::picture_create);
  const std::optional<system::FileIdentity> written = file.identity();
  try {
    file.write_all(std::as_bytes(std::span(svg.data(), svg.size())), system::where::picture_write);
    // Closed inside the try because some file systems report a full disk or quota only on close;
    // left to a destructor, that error could not reach the caller.
    file.close(system::where::picture_close);
  } catch (system::RuntimeError& error) {
    // The error is caught by reference and passed on with a bare throw, so the caller gets the
    // same error with the added words. They are added only when the file is really gone.
    if (remove_written_file(name, written)) {
      error.explanation += " (the cut picture was removed)";
    }
    throw;
  }
}

}  // namespace

int run_training_plot(std::span<const std::string_view> arguments, const system::Console& console) {
  // Parsing reports a bad option through the request instead of ending the program. Usage errors
  // go to the diagnostics, while help and version, being what was asked for, go to the output; all
  // three return before a file is read.
  const PlotOptions options = parse_options(arguments);
  using Request = PlotOptions::Request;
  switch (options.request) {
    case Request::usage_error:
      system::write_diagnostics(console, join({PROGRAM, ": ", options.problem, "\n", USAGE, "\n"}));
      return system::EXIT_USAGE;
    case Request::help:
      system::write_console(console, join({USAGE, "\n", HELP}), system::where::plot_text_write);
      return system::EXIT_COMPLETED;
    case Request::version:
      system::write_console(console, system::version_line(PROGRAM), system::where::plot_text_write);
      return system::EXIT_COMPLETED;
    case Request::plot:
    case Request::trace:
    case Request::steps:
      break;
  }
  const std::string text = training_text_of(options.text);
  // The picture is written over its name at the end; a name that leads to
  // the text would erase it, so that is refused before anything is read.
  const std::string picture_name =
      options.output ? *options.output : default_picture_name(text, options.format);
  // "-" is standard output, as for other Unix tools; a file of that name
  // is "./-".
  const bool to_output = options.output == "-";
  // Only a picture written to a file can overwrite the text; a trace, a table and the output "-"
  // go to the console.
  if (options.request == Request::plot && !to_output) {
    trainset::refuse_output_over_text(system::identity_of(text), text, picture_name,
                                      system::where::picture_is_text, "writing the picture");
  }
  const PlotSet plot_set = read_plot_set(text, options.rule);
  // The bias weight is no cell of the image, hence n - 1: a grid of 5x7 has 35 cells and needs n =
  // 36. This can be checked only now, since the number of inputs comes from the text.
  if (options.grid && options.grid->width * options.grid->height != plot_set.set.n - 1) {
    system::write_diagnostics(
        console, join({PROGRAM, ": --grid ", std::to_string(options.grid->width), "x",
                       std::to_string(options.grid->height), " has ",
                       std::to_string(options.grid->width * options.grid->height),
                       " cells, but the patterns have ", std::to_string(plot_set.set.n - 1),
                       plot_set.set.n == 2 ? " input\n" : " inputs\n", USAGE, "\n"}));
    return system::EXIT_USAGE;
  }
  // The plane of two inputs takes X0,X1,Y0,Y1; the axis of one input X0,X1.
  if (options.view &&
      (plot_set.set.n > 3 || (plot_set.set.n == 3) != options.view->y.has_value())) {
    // Reached with more than two inputs whatever the view, with two inputs when Y0,Y1 is absent,
    // and with one input when it is given. The message says what the given form is for, so X0,X1
    // for a set of two inputs is told that it holds the axis of one input.
    system::write_diagnostics(console,
                              join({PROGRAM, ": --view ",
                                    options.view->y ? "X0,X1,Y0,Y1 holds the plane of two inputs"
                                                    : "X0,X1 holds the axis of one input",
                                    ", but the patterns have ", std::to_string(plot_set.set.n - 1),
                                    plot_set.set.n == 2 ? " input\n" : " inputs\n", USAGE, "\n"}));
    return system::EXIT_USAGE;
  }
  system::write_diagnostics(console, trainset::warning_lines(PROGRAM, plot_set.warnings));
  // The status line, the warning of the first wrap and the proof of a
  // refused conflict, as the trainers show them.
  training::RunConsole shown_run(
      console, PROGRAM, options.rule == Rule::delta ? "errors" : "corrections", plot_set.labels);
  // The same status line that shown_run uses. Each branch below erases it before it explains a
  // refusal or writes its result, so that the two do not mix on a terminal.
  training::ProgressLine& progress = shown_run.progress();
  const auto checking = [&shown_run] { shown_run.checking(); };
  const auto warn = [&shown_run](const training::Departure& departure) {
    shown_run.warn(departure);
  };
  // A refusal is explained as the trainers do: a conflict by its proof.
  const auto tell_refusal = [&](const TrainingRecord& record) {
    // Speaks only for the two endings that are refusals; after other endings it writes nothing, so
    // the branches can call it without a test.
    if (record.ending == Ending::unreachable_target) {
      shown_run.explain_unreachable(record.unreachable, plot_set.set.target(record.unreachable));
    }
    if (record.ending == Ending::not_separable) {
      shown_run.tell_proof(record.conflict, plot_set.set.targets, record.multipliers);
    }
  };
  // From the first epoch on, Ctrl-C stops training after the epoch it falls
  // in, and the epochs so far are drawn (or traced); before, during the
  // check, it ends the run at once as in the trainers.
  const TrainingStops stops = program_stops(options.max_epochs);
  TrainingRecord record;
  // The trace is the one output written during training: each epoch's line goes into the buffer
  // from the callback. The first wrap is told twice, on the diagnostics and as a comment line in
  // the trace, so that a saved trace carries it too.
  if (options.request == Request::trace) {
    TraceWriter trace(console, plot_set.set.n);
    record = train_for_plot(
        plot_set, options.rule,
        [&](std::int64_t epochs, std::int64_t mistakes, std::span<const double> w) {
          progress.after_epoch(epochs, mistakes);
          trace.epoch(epochs, mistakes, w);
        },
        checking,
        [&](const training::Departure& departure) {
          warn(departure);
          trace.comment("warning: " +
                        training::departure_text(departure, shown_run.label(departure)));
        },
        stops);
    progress.erase();
    tell_refusal(record);
    // Epochs above 0 here mean that the refused set was trained all the same, as --max-epochs
    // allows. Without the comment such a trace would look like that of an ordinary run; a set
    // refused without training leaves just the header.
    if (record.ending == Ending::not_separable && record.epochs > 0) {
      trace.comment(join({"no weights separate the set: these ", std::to_string(record.epochs),
                          " epochs were trained to show that training never ends"}));
    }
    if (record.ending == Ending::stopped) {
      trace.comment(join({"stopped after epoch ", std::to_string(record.epochs),
                          record.stop == Stop::max_epochs ? " as --max-epochs asked"
                                                          : " by an interrupt (Ctrl-C)"}));
    }
    // Writes the last, partly filled block, and for a run without epochs the header.
    trace.flush();
  } else if (options.request == Request::steps) {
    // Training runs no further than the table can show: one epoch beyond
    // tells that the run is too long for it.
    const std::int64_t patterns = std::max(plot_set.set.pattern_count, 1);
    // Whole epochs that fit the limit. With 10000 steps, 4 patterns give 2500 epochs, and 3
    // patterns give 3333, or 9999 steps. The lower bound of 1 on the patterns keeps an empty set
    // from dividing by zero.
    const std::int64_t most_epochs = MOST_STEPS / patterns;
    TrainingStops bounded = stops;
    // A limit from --max-epochs that fits is kept. Without one, or with a larger one, training may
    // go a single epoch too far: for 4 patterns, to 2501.
    if (!bounded.max_epochs || *bounded.max_epochs > most_epochs) {
      bounded.max_epochs = most_epochs + 1;
    }
    EpochTrace watch;
    // The callback is left empty when the status line is off, as it has nothing else to do here.
    if (progress.enabled()) {
      watch = [&](std::int64_t epochs, std::int64_t mistakes, std::span<const double>) {
        progress.after_epoch(epochs, mistakes);
      };
    }
    record = train_for_plot(plot_set, options.rule, watch, checking, warn, bounded);
    progress.erase();
    // Only the extra epoch can bring the count past the limit. The return comes before the refusal
    // is told and before anything is written on standard output, so no partial table can be taken
    // for a whole one.
    if (record.epochs > most_epochs) {
      system::write_diagnostics(
          console, join({PROGRAM, ": --steps writes runs of at most ", std::to_string(MOST_STEPS),
                         " steps, and this one goes on past epoch ", std::to_string(most_epochs),
                         " of ", std::to_string(patterns), patterns == 1 ? " pattern" : " patterns",
                         ": cut it with --max-epochs ", std::to_string(most_epochs), " or fewer\n",
                         USAGE, "\n"}));
      return system::EXIT_USAGE;
    }
    tell_refusal(record);
    // Made after the run from the set, the rule, the number of epochs and the departure; the
    // weights of the record are not handed over. The closing comment lines are added to the same
    // string, and the whole is written in one call.
    std::string table = step_table(plot_set, options.rule, record.epochs, record.departure);
    if (record.ending == Ending::not_separable && record.epochs > 0) {
      table += join({"# no weights separate the set: these ", std::to_string(record.epochs),
                     " epochs were trained to show that training never ends\n"});
    }
    if (record.ending == Ending::stopped) {
      table += join({"# stopped after epoch ", std::to_string(record.epochs),
                     record.stop == Stop::max_epochs ? " as --max-epochs asked\n"
                                                     : " by an interrupt (Ctrl-C)\n"});
    }
    system::write_console(console, table, system::where::trace_write);
  } else {
    EpochTrace watch;
    if (progress.enabled()) {
      watch = [&](std::int64_t epochs, std::int64_t mistakes, std::span<const double>) {
        progress.after_epoch(epochs, mistakes);
      };
    }
    record = train_for_plot(plot_set, options.rule, watch, checking, warn, stops);
    progress.erase();
    tell_refusal(record);
    PictureChoices choices;
    if (options.grid) {
      choices.grid = GridShape{options.grid->width, options.grid->height};
    }
    choices.slide = options.slide;
    choices.log_epochs = options.log_epochs;
    if (options.view) {
      // Starts without a range for x2, which is added only when Y0,Y1 was given; for one input it
      // stays absent. The check above has already matched the form to the set.
      choices.view = PlaneRanges{{options.view->x0, options.view->x1}, std::nullopt};
      if (options.view->y) {
        choices.view->y = Range{options.view->y->first, options.view->y->second};
      }
    }
    // The SVG is drawn for each of the formats: the HTML page is built with it and the PNG is
    // rendered from it.
    const std::string svg = training_picture(text, plot_set, record, choices);
    std::string bytes;
    if (options.format == PlotOptions::Format::html) {
      bytes = html_page(text, plot_set, record, svg);
    } else if (options.format == PlotOptions::Format::png) {
      const int width = picture_width(choices);
      // The default doubles the width the SVG was laid out at, so a slide of 640 becomes a PNG of
      // 1280 pixels. The layout's width is passed as well, and must come from the same choices as
      // the SVG.
      bytes = png_of_picture(svg, width, options.png_width ? *options.png_width : 2 * width);
    }
    // A reference to whichever string holds the result, so a large picture is not copied; for SVG
    // `bytes` stays empty.
    const std::string& written = options.format == PlotOptions::Format::svg ? svg : bytes;
    if (to_output) {
      system::write_console(console, written, system::where::picture_write);
    } else {
      write_picture(picture_name, written);
    }
  }
  // Tested after the output is written, so an interrupted run still leaves its picture, table or
  // trace. The interrupt goes before the run's own ending: a set that could never be learnt also
  // returns the interrupt's status after Ctrl-C.
  if (system::interrupt_noted()) {
    return system::EXIT_INTERRUPTED;
  }
  return record.never_ends() ? system::EXIT_NEVER_ENDS : system::EXIT_COMPLETED;
}

}  // namespace trainers::plot
