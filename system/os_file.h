#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/runtime_error.h"
#include "system/system_error.h"

namespace trainers::system {

// What makes a file the same file under any of its names: its device and
// its inode.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  friend bool operator==(FileIdentity, FileIdentity) = default;
};

// The identity of the file that `name` leads to (symbolic links followed),
// or nothing when there is no such file.
std::optional<FileIdentity> identity_of(const std::string& name);

// What kind of file a descriptor leads to.
enum class FileKind { regular, directory, fifo, character_device, block_device, socket, unknown };

// The kind of the file that `name` leads to (symbolic links followed), found
// without opening it, or nothing when there is no such file.
std::optional<FileKind> kind_of(const std::string& name);

// A file other than a regular one or a directory in words: "a FIFO".
std::string_view kind_in_words(FileKind kind);

// A file of the operating system, opened by name. Every operation that can
// fail takes the location of its check and throws RuntimeError on failure.
// The descriptor is released when the object goes away.
class Mapping;

class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading. The open itself never waits: a FIFO
  // without a writer opens at once. The descriptor is in blocking mode.
  static File open_read(std::string name, Location location);
  // Creates the file, or truncates an existing one, for writing.
  static File create(std::string name, Location location);
  // Creates the file, or opens an existing one, for writing, takes an
  // exclusive lock on it (flock), and only then truncates it to nothing, so
  // that what another holder of the lock writes or reads is never cut short.
  // While another descriptor holds the lock this waits: it calls `waiting`,
  // when given, about every LOCK_POLL, or else sleeps in the kernel until the
  // lock is free. The lock lasts while this descriptor or a duplicate of it
  // is open. With `regular_only`, the open never waits (a FIFO is opened
  // without blocking), and a name that leads to anything but a regular file
  // stops with code 5, `regular_only` saying why it must be one.
  static File create_locked(std::string name, Location location,
                            const std::function<void()>& waiting = {},
                            std::string_view regular_only = {});
  static constexpr std::chrono::milliseconds LOCK_POLL{50};
  // Opens an existing file for reading and writing.
  static File open_read_write(std::string name, Location location);

  // Reads up to buffer.size() bytes at the current position; 0 at the end.
  std::size_t read_some(std::span<std::byte> buffer, Location location);
  // Writes all of `bytes` or throws.
  void write_all(std::span<const std::byte> bytes, Location location);
  // Closes the file; a failure is reported like any other.
  void close(Location location);

  // A second descriptor of the same open file, sharing its position and its
  // lock; the name is the same.
  File duplicate(Location location) const;

  // The identity of the open file, or nothing if the system cannot tell.
  std::optional<FileIdentity> identity() const;
  // The kind of the open file; unknown if the system cannot tell.
  FileKind kind() const;
  // The size of the open file in bytes now (fstat), or throws.
  std::int64_t size(Location location) const;
  // The file's first `length` bytes mapped read-only and shared: what is
  // read there is the file itself, so a change to the file shows at once. A
  // page wholly past the file's end, once it is shortened, raises SIGBUS
  // when touched; a part of a page past the end reads as zeros. REQUIRES:
  // length > 0. The mapping outlasts the descriptor until unmapped.
  Mapping map_read(std::size_t length, Location location) const;

  const std::string& name() const { return name_; }
  // The descriptor, for what may only make system calls (a signal handler);
  // -1 when closed.
  int descriptor() const { return fd_; }

 private:
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  static File open_with(std::string name, int flags, FileOperation operation, Location location);

  int fd_ = -1;
  std::string name_;
};

// A read-only view of a file's bytes, unmapped when it goes away.
class Mapping {
 public:
  Mapping() = default;
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  const std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  friend class File;
  Mapping(const std::byte* data, std::size_t size) : data_(data), size_(size) {}
  void unmap();

  const std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

// Holds every one of the standard descriptors 0, 1 and 2 that is closed
// with /dev/null opened in the direction that cannot be used there (write
// only on 0, read only on 1 and 2), so that no file a run opens later takes
// its number: what the run reads or writes there fails as it does on a
// closed descriptor (EBADF), and nothing meant for the console lands in a
// file. Called first thing in a program's main.
void hold_closed_standard_descriptors();

// Waits until the descriptor `fd` is ready for `events` (POLLIN, POLLOUT);
// false if the wait itself failed.
bool wait_until_ready(int fd, short events);

// Writes all of `text` to the descriptor `fd` (standard output, say), naming
// it `name` in an explanation; throws RuntimeError on failure. A descriptor
// in non-blocking mode that is momentarily full is waited for.
void write_all(int fd, std::string_view text, std::string_view name, Location location);

// Best-effort write for the last words of a run and for the status line:
// a full non-blocking descriptor is waited for, and any other failure ends
// the attempt. True when all of `text` was written.
bool try_write_all(int fd, std::string_view text);

}  // namespace trainers::system
