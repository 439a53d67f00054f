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

namespace trainers::system {

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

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
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    raise_system_error(errno, FileOperation::open_existing, file.name_, location);
  }
  return file;
}

File File::create(std::string name, Location location) {
  return open_with(std::move(name), O_WRONLY | O_CREAT | O_TRUNC, FileOperation::create, location);
}

File File::create_locked(std::string name, Location location,
                         const std::function<void()>& waiting) {
  // O_TRUNC would cut the file short before the lock is held, under another
  // holder's feet.
  File file = open_with(std::move(name), O_WRONLY | O_CREAT, FileOperation::create, location);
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

std::size_t File::read_at(std::int64_t offset, std::span<std::byte> buffer, Location location) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      raise_system_error(errno, FileOperation::read, name_, location);
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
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
  if (data == MAP_FAILED) {
    raise_system_error(errno, FileOperation::read, name_, location);
  }
  return Mapping(static_cast<const std::byte*>(data), length);
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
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
    data_ = nullptr;
    size_ = 0;
  }
}

FileKind File::kind() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return FileKind::unknown;
  }
  switch (info.st_mode & S_IFMT) {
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

std::optional<FileIdentity> identity_of(const std::string& name) {
  struct stat info {};
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

void File::close(Location location) {
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    raise_system_error(errno, FileOperation::close, name_, location);
  }
}

bool wait_until_ready(int fd, short events) {
  pollfd ready{fd, events, 0};
  int result;
  do {
    result = ::poll(&ready, 1, -1);
  } while (result < 0 && errno == EINTR);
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
        const int error = errno;
        if (wait_until_ready(fd, POLLOUT)) {
          continue;
        }
        raise_system_error(error, FileOperation::write, name, location);
      }
      raise_system_error(errno, FileOperation::write, name, location);
    }
    if (put == 0) {
      raise_system_error(ENOSPC, FileOperation::write, name, location);
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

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
