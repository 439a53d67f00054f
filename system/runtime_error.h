#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trainers::system {

// Run-time error codes, as written in "Runtime error NNN at ..." and returned
// as the exit status.
enum ErrorCode : int {
  FILE_NOT_FOUND = 2,         // the training text does not exist
  PATH_NOT_FOUND = 3,         // a directory in the path does not exist
  TOO_MANY_OPEN_FILES = 4,    // no file handle left
  ACCESS_DENIED = 5,          // read-only file or file system, directory in the way
  DISK_READ_ERROR = 100,      // a read found fewer bytes than it needs
  DISK_WRITE_ERROR = 101,     // a write could not be completed
  INVALID_NUMBER = 106,       // a value of the training text is not a whole number
  RANGE_CHECK_ERROR = 201,    // the training text exceeds a limit
  OUT_OF_MEMORY = 203,        // an allocation failed (an address-space limit, say)
  INTERNAL_ERROR = 217,       // an exception that only a fault of the program throws
  ARITHMETIC_OVERFLOW = 215,  // a pattern's record number does not fit in 16 bits
};

// Exit statuses that are not run-time error codes.
enum ExitStatus : int {
  EXIT_COMPLETED = 0,      // the run ended with its report
  EXIT_NEVER_ENDS = 1,     // training was recognised as never ending
  EXIT_USAGE = 2,          // training_plot: a command line it does not take
  EXIT_INTERRUPTED = 255,  // keyboard interrupt
};

// Where a run-time error was raised: the unit (source module) in the first
// group, the checked operation within it in the second. Both are fixed
// numbers, so a location means the same place in every run of a build.
struct Location {
  std::uint16_t unit;
  std::uint16_t check;
  friend bool operator==(Location, Location) = default;
};

// The checked operations, one location each.
namespace where {
// Unit 1: console dialogue.
inline constexpr Location banner_write{0x0001, 0x0001};
inline constexpr Location prompt_write{0x0001, 0x0002};
inline constexpr Location typed_line_read{0x0001, 0x0003};
inline constexpr Location usage_write{0x0001, 0x0004};
// Unit 2: training text.
inline constexpr Location text_open_first_pass{0x0002, 0x0001};
inline constexpr Location text_open_second_pass{0x0002, 0x0002};
inline constexpr Location text_read{0x0002, 0x0003};
inline constexpr Location text_close{0x0002, 0x0004};
inline constexpr Location value_not_a_number{0x0002, 0x0005};
inline constexpr Location value_out_of_range{0x0002, 0x0006};
inline constexpr Location label_too_long{0x0002, 0x0007};
inline constexpr Location label_unterminated{0x0002, 0x0008};
inline constexpr Location too_many_components{0x0002, 0x0009};
inline constexpr Location no_components{0x0002, 0x000A};
inline constexpr Location too_many_patterns{0x0002, 0x000B};
inline constexpr Location text_not_regular{0x0002, 0x000C};
// Unit 3: pattern store.
inline constexpr Location store_create{0x0003, 0x0001};
inline constexpr Location store_write{0x0003, 0x0002};
inline constexpr Location store_close_written{0x0003, 0x0003};
inline constexpr Location store_open{0x0003, 0x0004};
inline constexpr Location store_read{0x0003, 0x0005};
inline constexpr Location store_short_read{0x0003, 0x0006};
inline constexpr Location store_record_bound{0x0003, 0x0007};
inline constexpr Location store_close_read{0x0003, 0x0008};
inline constexpr Location store_is_text{0x0003, 0x0009};
// Unit 4: delta_trainer's console report.
inline constexpr Location delta_report_write{0x0004, 0x0001};
inline constexpr Location delta_refusal_write{0x0004, 0x0002};
// Unit 5: perceptron_trainer's result file.
inline constexpr Location result_create{0x0005, 0x0001};
inline constexpr Location result_write{0x0005, 0x0002};
inline constexpr Location result_close{0x0005, 0x0003};
inline constexpr Location result_is_text{0x0005, 0x0004};
// Unit 6: training_plot's outputs.
inline constexpr Location picture_create{0x0006, 0x0001};
inline constexpr Location picture_write{0x0006, 0x0002};
inline constexpr Location picture_close{0x0006, 0x0003};
inline constexpr Location trace_write{0x0006, 0x0004};
inline constexpr Location plot_text_write{0x0006, 0x0005};
inline constexpr Location picture_is_text{0x0006, 0x0006};
inline constexpr Location picture_render{0x0006, 0x0007};
// Unit 7: memory.
inline constexpr Location memory_allocate{0x0007, 0x0001};
inline constexpr Location memory_solver{0x0007, 0x0002};
// Unit 8: faults of the program itself.
inline constexpr Location internal_fault{0x0008, 0x0001};
inline constexpr Location solver_module{0x0008, 0x0002};
}  // namespace where

// The one error value that ends a run. It travels up to the program's main,
// which alone reports it (runtime_error_stop).
struct RuntimeError {
  int code;
  Location location;
  std::string explanation;  // plain words for standard error, e.g. `and.txt: No such file`
};

// The error for an allocation that failed at `location`.
RuntimeError out_of_memory(Location location);
// Its explanation.
inline constexpr std::string_view OUT_OF_MEMORY_EXPLANATION =
    "not enough memory (see ulimit -v: a run needs about 6 MiB of address space, 19 MiB where "
    "the check before training needs its solvers, more while it checks a large set that no "
    "weights separate)";

// The error for an exception that only a fault of the program can throw;
// `what` is what it says.
RuntimeError internal_error(std::string_view what);

// The message "Runtime error NNN at XXXX:XXXX." followed by CR LF.
std::string runtime_error_message(int code, Location location);

}  // namespace trainers::system
