#include "system/runtime_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "system/os_file.h"
#include "tests/test_support.h"

namespace {

using testing_support::expect_runtime_error;
using testing_support::TempDir;
using trainset::File;
using trainset::FileOperation;
using trainset::Location;

TEST(RuntimeErrorMessage, HasThreeDigitCodeAndHexLocation) {
  EXPECT_EQ(trainset::runtime_error_message(2, Location{0x0002, 0x0001}),
            "Runtime error 002 at 0002:0001.\r\n");
  EXPECT_EQ(trainset::runtime_error_message(106, Location{0x00AB, 0xCDEF}),
            "Runtime error 106 at 00AB:CDEF.\r\n");
}

TEST(ErrorCodeFor, MapsSystemErrorsToRunTimeCodes) {
  TempDir dir;
  const struct {
    int system_error;
    FileOperation operation;
    std::string name;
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
    EXPECT_EQ(trainset::error_code_for(c.system_error, c.operation, c.name), c.code)
        << "errno " << c.system_error << " on " << c.name;
  }
}

TEST(File, RealFailuresCarryTheirCodeAndLocation) {
  TempDir dir;
  testing_support::write_file(dir.file("plain"), "x");
  std::filesystem::create_directory(dir.path() / "sub");
  const Location here{0x0007, 0x0009};

  auto missing = expect_runtime_error(2, [&] { File::open_read(dir.file("none.txt"), here); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->location, here);
  EXPECT_EQ(missing->explanation, dir.file("none.txt") + ": No such file or directory");

  expect_runtime_error(3, [&] { File::open_read(dir.file("nodir/a.txt"), here); });
  expect_runtime_error(3, [&] { File::create(dir.file("nodir/a1.dat"), here); });
  expect_runtime_error(3, [&] { File::open_read(dir.file("plain/a.txt"), here); });
  expect_runtime_error(5, [&] { File::create(dir.file("sub"), here); });
  // A directory opens for reading but cannot be read.
  File directory = File::open_read(dir.file("sub"), here);
  std::byte buffer[4];
  expect_runtime_error(5, [&] { directory.read_some(buffer, here); });
}

}  // namespace
