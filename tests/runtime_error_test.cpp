#include "trainset/runtime_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/test_support.h"
#include "trainset/os_file.h"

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
      {ENOENT, FileOperation::open_existing, "and.txt", 2},
      {ENOENT, FileOperation::open_existing, dir.file("and.txt"), 2},
      {ENOENT, FileOperation::open_existing, dir.file("nodir/and.txt"), 3},
      {ENOENT, FileOperation::create, "nodir/and1.dat", 3},
      {ENOTDIR, FileOperation::open_existing, "file/and.txt", 3},
      {EACCES, FileOperation::create, "and1.dat", 5},
      {EPERM, FileOperation::create, "and1.dat", 5},
      {EROFS, FileOperation::create, "and1.dat", 5},
      {EISDIR, FileOperation::create, "and1.dat", 5},
      {EISDIR, FileOperation::read, "and.txt", 5},
      {EMFILE, FileOperation::open_existing, "and.txt", 4},
      {ENFILE, FileOperation::open_existing, "and.txt", 4},
      {ENOSPC, FileOperation::write, "and1.dat", 101},
      {EFBIG, FileOperation::write, "and1.dat", 101},
      {EDQUOT, FileOperation::write, "and1.dat", 101},
      {EPIPE, FileOperation::write, "standard output", 101},
      {EBADF, FileOperation::write, "standard output", 101},
      {EBADF, FileOperation::read, "standard input", EBADF},
      {EIO, FileOperation::read, "and1.dat", EIO},
      {ELOOP, FileOperation::open_existing, "and.txt", ELOOP},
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
