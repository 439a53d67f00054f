/*
 * Checks how a failed system call becomes a run-time error and how that error ends a process. The
 * first tests feed the message formatter and the errno mapping with plain values; the next
 * provokes real failures through File in a temporary directory and looks at the code, location and
 * explanation thrown. The last runs run_main in a forked child, because the exit status and the
 * bytes on both output streams can only be observed from outside the process.
 */
#include "system/runtime_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "system/error_report.h"
#include "system/os_file.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using system::File;
using system::FileOperation;
using system::Location;
using testing_support::expect_runtime_error;
using testing_support::TempDir;

TEST(RuntimeErrorMessage, HasThreeDigitCodeAndHexLocation) {
  // The code is padded with zeros to three digits and each half of the location to four, so 2
  // becomes 002 and 0x0001 becomes 0001.
  EXPECT_EQ(system::runtime_error_message(2, Location{0x0002, 0x0001}),
            "Runtime error 002 at 0002:0001.\r\n");
  // A code of three digits gets no padding, and hex letters are upper case.
  EXPECT_EQ(system::runtime_error_message(106, Location{0x00AB, 0xCDEF}),
            "Runtime error 106 at 00AB:CDEF.\r\n");
}

// The errno alone does not settle the code. ENOENT gives 2 where only the file is missing but 3
// where its directory is, and EBADF gives 101 on a write but stays EBADF on a read.
TEST(ErrorCodeFor, MapsSystemErrorsToRunTimeCodes) {
  TempDir dir;
  const struct {
    int system_error;
    FileOperation operation;
    std::string name;
    // An errno with no code of its own is expected back unchanged, as for EIO and ELOOP.
    int code;
  } cases[] = {
      {.system_error = ENOENT,
       .operation = FileOperation::open_existing,
       .name = "and.txt",
       .code = 2},
      {.system_error = ENOENT,
       .operation = FileOperation::open_existing,
       .name = dir.file("and.txt"),
       .code = 2},
      {.system_error = ENOENT,
       .operation = FileOperation::open_existing,
       .name = dir.file("nodir/and.txt"),
       .code = 3},
      {.system_error = ENOENT,
       .operation = FileOperation::create,
       .name = "nodir/and1.dat",
       .code = 3},
      {.system_error = ENOTDIR,
       .operation = FileOperation::open_existing,
       .name = "file/and.txt",
       .code = 3},
      {.system_error = EACCES, .operation = FileOperation::create, .name = "and1.dat", .code = 5},
      {.system_error = EPERM, .operation = FileOperation::create, .name = "and1.dat", .code = 5},
      {.system_error = EROFS, .operation = FileOperation::create, .name = "and1.dat", .code = 5},
      {.system_error = EISDIR, .operation = FileOperation::create, .name = "and1.dat", .code = 5},
      {.system_error = EISDIR, .operation = FileOperation::read, .name = "and.txt", .code = 5},
      {.system_error = EMFILE,
       .operation = FileOperation::open_existing,
       .name = "and.txt",
       .code = 4},
      {.system_error = ENFILE,
       .operation = FileOperation::open_existing,
       .name = "and.txt",
       .code = 4},
      {.system_error = ENOSPC, .operation = FileOperation::write, .name = "and1.dat", .code = 101},
      {.system_error = EFBIG, .operation = FileOperation::write, .name = "and1.dat", .code = 101},
      {.system_error = EDQUOT, .operation = FileOperation::write, .name = "and1.dat", .code = 101},
      {.system_error = EPIPE,
       .operation = FileOperation::write,
       .name = "standard output",
       .code = 101},
      {.system_error = EBADF,
       .operation = FileOperation::write,
       .name = "standard output",
       .code = 101},
      {.system_error = EBADF,
       .operation = FileOperation::read,
       .name = "standard input",
       .code = EBADF},
      {.system_error = EIO, .operation = FileOperation::read, .name = "and1.dat", .code = EIO},
      {.system_error = ELOOP,
       .operation = FileOperation::open_existing,
       .name = "and.txt",
       .code = ELOOP},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system::error_code_for(c.system_error, c.operation, c.name), c.code)
        << "errno " << c.system_error << " on " << c.name;
  }
}

TEST(File, RealFailuresCarryTheirCodeAndLocation) {
  TempDir dir;
  testing_support::write_file(dir.file("plain"), "x");
  // A regular file and a directory stand in the way of the paths used below, so these failures do
  // not depend on permission bits, which root would bypass.
  std::filesystem::create_directory(dir.path() / "sub");
  const Location here{0x0007, 0x0009};

  auto missing = expect_runtime_error(2, [&] { File::open_read(dir.file("none.txt"), here); });
  // The checks after this dereference the result, so the test must stop here if no error was
  // caught.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->location, here);
  EXPECT_EQ(missing->explanation, dir.file("none.txt") + ": No such file or directory");

  expect_runtime_error(3, [&] { File::open_read(dir.file("nodir/a.txt"), here); });
  expect_runtime_error(3, [&] { File::create(dir.file("nodir/a1.dat"), here); });
  // Here the parent exists but is a regular file, so the system reports ENOTDIR instead of ENOENT;
  // both end as code 3.
  expect_runtime_error(3, [&] { File::open_read(dir.file("plain/a.txt"), here); });
  expect_runtime_error(5, [&] { File::create(dir.file("sub"), here); });
  // A directory opens for reading but cannot be read.
  File directory = File::open_read(dir.file("sub"), here);
  std::byte buffer[4];
  expect_runtime_error(5, [&] { directory.read_some(buffer, here); });
}

// run_main in a child whose standard output and error go to files of `dir`:
// the exit status, and what each of the two received.
struct Ended {
  // The exit status, or 128 plus the signal number if a signal killed the child: 139 for signal
  // 11.
  int status;
  std::string out, err;
};
// Forking keeps the redirection of descriptors 1 and 2 inside the child, so the test program's own
// output is untouched.
Ended ended_by(const TempDir& dir, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed setup leaves with 120, a status no case expects, so it shows up as a mismatch. Both
    // ways out use _exit: the child must neither return into the test runner nor flush stdio
    // buffers it inherited from the parent.
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
      ::_exit(120);
    }
    ::_exit(system::run_main("prog", body));
  }
  // The files are read only after the child has ended, when all its writes are in them.
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          testing_support::read_file(dir.file("out")), testing_support::read_file(dir.file("err"))};
}

// Whatever ends a run early ends it through the one exit path, with its
// message, its explanation and a documented status.
TEST(RunMain, EveryEndGoesThroughTheOneExitPath) {
  // Each row pairs a body with its expected end. The numbered message belongs on standard output
  // and ends in CR LF; the explanation goes to standard error after the program name and ends in
  // LF alone. A plain returned status leaves both empty.
  const struct {
    const char* what;
    std::function<int()> body;
    Ended expected;
  } cases[] = {
      {.what = "a status", .body = [] { return 1; }, .expected = {1, "", ""}},
      {.what = "a run-time error",
       .body = []() -> int {
         throw system::RuntimeError{5, Location{0x0003, 0x0001}, "a1.dat: Permission denied"};
       },
       .expected = {5, "Runtime error 005 at 0003:0001.\r\n", "prog: a1.dat: Permission denied\n"}},
      {.what = "a failed allocation",
       .body = []() -> int { throw std::bad_alloc(); },
       .expected = {203, "Runtime error 203 at 0007:0001.\r\n",
                    "prog: not enough memory (see ulimit -v: a run needs about 6 MiB of address "
                    "space, 19 MiB where the check before training needs its solvers, more while "
                    "it checks a large set that no weights separate)\n"}},
      {.what = "a fault of the program",
       .body = []() -> int { throw std::logic_error("a conflict of one pattern"); },
       .expected = {217, "Runtime error 217 at 0008:0001.\r\n",
                    "prog: internal error, please report it: a conflict of one pattern\n"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Ended ended = ended_by(dir, c.body);
    EXPECT_EQ(ended.status, c.expected.status) << c.what;
    EXPECT_EQ(ended.out, c.expected.out) << c.what;
    EXPECT_EQ(ended.err, c.expected.err) << c.what;
  }
}

}  // namespace

}  // namespace trainers
