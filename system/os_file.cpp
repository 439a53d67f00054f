#include "system/os_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "system/memory_reserve.h"
#include "system/shown_text.h"

namespace trainers::system {

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

// A failed close goes unnoticed here; a caller that must know whether its data was accepted calls
// close() first.
File::~File() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

File File::open_with(std::string name, int flags, FileOperation operation, Location location) {
  // The system would take the name only up to a NUL byte and open another
  // file, perhaps the training text itself for the store; no file has such
  // a name.
  if (name.find('\0') != std::string::npos) {
    raise_system_error(ENOENT, operation, name, location);
  }
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; the mode 0666 matters only
    // for a file created here and is narrowed by the umask.
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    raise_system_error(errno, operation, name, location);
  }
  return File(fd, std::move(name));
}

File File::open_read(std::string name, Location location) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer, perhaps for
  // ever; the reads that follow block as usual.
  File file =
      open_with(std::move(name), O_RDONLY | O_NONBLOCK, FileOperation::open_existing, location);
  // F_SETFL replaces the whole set of status flags, so the current ones are fetched first and only
  // O_NONBLOCK is taken out.
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    raise_system_error(errno, FileOperation::open_existing, file.name_, location);
  }
  return file;
}

File File::create(std::string name, Location location) {
  return open_with(std::move(name), O_WRONLY | O_CREAT | O_TRUNC, FileOperation::create, location);
}

namespace {

FileKind kind_of_mode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileKind::regular;
    case S_IFDIR:
      return FileKind::directory;
    case S_IFIFO:
      return FileKind::fifo;
    case S_IFCHR:
      return FileKind::character_device;
    case S_IFBLK:
      return FileKind::block_device;
    case S_IFSOCK:
      return FileKind::socket;
    default:
      return FileKind::unknown;
  }
}

// Stops with code 5 when `kind` is neither a regular file nor a directory,
// which opening for writing refuses by itself.
void refuse_unless_regular(FileKind kind, const std::string& name, std::string_view why,
                           Location location) {
  if (kind != FileKind::regular && kind != FileKind::directory) {
    throw RuntimeError{ACCESS_DENIED, location,
                       shown_text(name) + ": is " + std::string(kind_in_words(kind)) +
                           ", not a regular file (" + std::string(why) + ")"};
  }
}

}  // namespace

std::optional<FileKind> kind_of(const std::string& name) {
  struct stat info {};
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return kind_of_mode(info.st_mode);
}

std::string_view kind_in_words(FileKind kind) {
  switch (kind) {
    case FileKind::fifo:
      return "a FIFO";
    case FileKind::character_device:
      return "a character device";
    case FileKind::block_device:
      return "a block device";
    case FileKind::socket:
      return "a socket";
    default:
      return "a file of unknown kind";
  }
}

File File::create_locked(std::string name, Location location, const std::function<void()>& waiting,
                         std::string_view regular_only) {
  if (!regular_only.empty()) {
    // Found before opening: a socket cannot be opened at all, and a FIFO
    // would wait for a reader.
    if (const std::optional<FileKind> kind = kind_of(name)) {
      refuse_unless_regular(*kind, name, regular_only, location);
    }
  }
  // O_TRUNC would cut the file short before the lock is held, under another
  // holder's feet.
  File file =
      open_with(std::move(name), O_WRONLY | O_CREAT | (regular_only.empty() ? 0 : O_NONBLOCK),
                FileOperation::create, location);
  if (!regular_only.empty()) {
    // What the name led to once opened, should it have changed meanwhile.
    refuse_unless_regular(file.kind(), file.name_, regular_only, location);
    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      raise_system_error(errno, FileOperation::create, file.name_, location);
    }
  }
  for (;;) {
    if (::flock(file.fd_, LOCK_EX | (waiting ? LOCK_NB : 0)) == 0) {
      break;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EWOULDBLOCK && waiting) {
      waiting();
      std::this_thread::sleep_for(LOCK_POLL);
      continue;
    }
    raise_system_error(errno, FileOperation::create, file.name_, location);
  }
  // As O_TRUNC would: a regular file only, a FIFO or a device as it is.
  if (file.kind() == FileKind::regular) {
    int result;
    do {
      result = ::ftruncate(file.fd_, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      raise_system_error(errno, FileOperation::create, file.name_, location);
    }
  }
  return file;
}

File File::duplicate(Location location) const {
  // Plain dup would clear the close-on-exec flag that open_with set. The 0 asks for the lowest
  // free number.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    raise_system_error(errno, FileOperation::create, name_, location);
  }
  return File(fd, name_);
}

File File::open_read_write(std::string name, Location location) {
  return open_with(std::move(name), O_RDWR, FileOperation::open_existing, location);
}

std::size_t File::read_some(std::span<std::byte> buffer, Location location) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      raise_system_error(errno, FileOperation::read, name_, location);
    }
  }
}

void File::write_all(std::span<const std::byte> bytes, Location location) {
  system::write_all(fd_,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    name_, location);
}

std::optional<FileIdentity> File::identity() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::int64_t File::size(Location location) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    raise_system_error(errno, FileOperation::read, name_, location);
  }
  return static_cast<std::int64_t>(info.st_size);
}

Mapping File::map_read(std::size_t length, Location location) const {
  void* const data = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
  if (data == MAP_FAILED && errno == ENOMEM) {
    // No address space left for it: a lack of memory as any other.
    release_memory_reserve();
    throw out_of_memory(location);
  }
  if (data == MAP_FAILED) {
    raise_system_error(errno, FileOperation::read, name_, location);
  }
  return Mapping(static_cast<const std::byte*>(data), length);
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    // The old view must go before its address is overwritten, as nothing else remembers it.
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Mapping::~Mapping() {
  unmap();
}

void Mapping::unmap() {
  if (data_ != nullptr) {
    // Fails only for an address that was never mapped.
    ::munmap(const_cast<std::byte*>(data_), size_);
    // Clearing the address makes a repeated call harmless, so the destructor can follow any
    // earlier unmap.
    data_ = nullptr;
    size_ = 0;
  }
}

FileKind File::kind() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return FileKind::unknown;
  }
  return kind_of_mode(info.st_mode);
}

std::optional<FileIdentity> identity_of(const std::string& name) {
  struct stat info {};
  // c_str() would end at an embedded NUL and yield the identity of a different file.
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

void File::close(Location location) {
  // The number is given up before the close, so the destructor cannot close it again after the
  // system has handed it to another file. For the same reason EINTR is not retried: Linux has
  // already released the descriptor by then.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    raise_system_error(errno, FileOperation::close, name_, location);
  }
}

void hold_closed_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free number is this one, the lower ones being open by now.
    // Without /dev/null (a bare chroot) the root directory, opened read-only,
    // refuses reads and writes alike.
    int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (held < 0) {
      held = ::open("/", O_RDONLY | O_DIRECTORY);
    }
    if (held >= 0 && held != fd) {
      // Only when the number was taken in between, which nothing at start does.
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

bool wait_until_ready(int fd, short events) {
  pollfd ready{fd, events, 0};
  int result;
  do {
    result = ::poll(&ready, 1, -1);
  } while (result < 0 && errno == EINTR);
  // An error or hang-up on the descriptor also counts as ready; the read or write that follows
  // reports it.
  return result > 0;
}

namespace {

// True when a failed read or write only means "not now": the descriptor is
// in non-blocking mode (a parent may pass such a pipe) and has no room or no
// data yet.
bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

void write_all(int fd, std::string_view text, std::string_view name, Location location) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (would_block(errno)) {
        // Saved because the poll inside wait_until_ready may overwrite errno, and the explanation
        // should tell of the write.
        const int error = errno;
        if (wait_until_ready(fd, POLLOUT)) {
          continue;
        }
        raise_system_error(error, FileOperation::write, name, location);
      }
      raise_system_error(errno, FileOperation::write, name, location);
    }
    if (put == 0) {
      // A write of nothing sets no errno, so a full device is reported; carrying on could loop for
      // ever.
      raise_system_error(ENOSPC, FileOperation::write, name, location);
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Retries as write_all does but returns false where that throws; part of the text may already be
// out by then. An empty text succeeds without a system call.
bool try_write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0 && would_block(errno) && wait_until_ready(fd, POLLOUT)) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace trainers::system
