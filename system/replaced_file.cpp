#include "system/replaced_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "system/os_file.h"
#include "system/system_error.h"

namespace trainers::system {
namespace {

// The folder of `path`: all before its last slash, "." without one.
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// `name` in the folder of `path`.
std::string beside(const std::string& path, const std::string& name) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// The path that `name` leads to once the symbolic links of its last part are
// followed, as opening it would follow them; a missing file or link target is
// that path itself. Throws, as creating `shown` would, on a loop of links.
std::string followed(const std::string& name, const std::string& shown, Location create) {
  std::string path = name;
  // As many links as the system follows before it gives up.
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return path;
    }
    std::vector<char> target(static_cast<std::size_t>(info.st_size) + 2);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      // Changed since lstat: the next turn looks again.
      continue;
    }
    const std::string link(target.data(), static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : beside(path, link);
  }
  raise_system_error(ELOOP, FileOperation::create, shown, create);
}

// The start of the names a replacement gives its new file beside `target`:
// ".vystup.txt." for vystup.txt, followed by the process id, a dot and a
// random number.
std::string new_file_prefix(const std::string& target) {
  const auto slash = target.find_last_of('/');
  return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
}

// Removes the named new files that earlier replacements beside `target` left
// when killed (kill -9) between naming theirs and the rename. Names are given
// only under the folder's lock, which the caller holds, so no other run is
// using one now.
void remove_left_new_files(const std::string& target) {
  const std::string prefix = new_file_prefix(target);
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  std::vector<std::string> left;
  DIR* folder = ::opendir(folder_of(target).c_str());
  if (folder == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) {
      continue;
    }
    const std::string_view rest = name.substr(prefix.size());
    const auto dot = rest.find('.');
    if (dot != std::string_view::npos && digits(rest.substr(0, dot)) &&
        digits(rest.substr(dot + 1))) {
      left.emplace_back(name);
    }
  }
  ::closedir(folder);
  for (const std::string& name : left) {
    ::unlink(beside(target, name).c_str());
  }
}

// Interrupts, terminations and hang-ups wait while an object lives, and take
// effect when it goes: a replacement once begun is finished, and its new
// file never left behind. The run is single-threaded by then.
class SignalsWait {
 public:
  SignalsWait() {
    sigset_t waiting;
    sigemptyset(&waiting);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      sigaddset(&waiting, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &waiting, &previous_);
  }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;
  ~SignalsWait() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// The new file of a replacement. Made unnamed where the file system allows
// (O_TMPFILE), and given a name only once it is written and flushed, just
// before the rename: a run killed before then (kill -9) leaves nothing
// behind. A named file is removed unless renamed over the old one before
// it goes.
class NewFile {
 public:
  enum class Kind { unnamed_if_possible, named };

  // Creates the file beside `target`, or throws as creating `shown` at
  // `create` would.
  NewFile(const std::string& target, const std::string& shown, Location create, Kind kind)
      : target_(target), random_(std::random_device()()) {
    if (kind == Kind::unnamed_if_possible) {
      fd_ = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        return;
      }
      // How a file system without unnamed files says so.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        raise_system_error(errno, FileOperation::create, shown, create);
      }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = fresh_name();
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) {
        break;
      }
    }
    if (fd_ < 0) {
      const int error = errno;
      path_.clear();
      raise_system_error(error, FileOperation::create, shown, create);
    }
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }

  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives an unnamed file a hidden name of its own beside the target, which
  // the rename then takes away; false when the system cannot (without /proc
  // and the privilege to link a descriptor).
  bool give_name() {
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::string name = fresh_name();
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          (errno != EEXIST && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
        path_ = name;
      } else if (errno != EEXIST) {
        return false;
      }
    }
    return !path_.empty();
  }
  // Closes the descriptor; the error number, or 0.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result != 0 && errno != EINTR ? errno : 0;
  }
  // The file is renamed: nothing is left to remove.
  void renamed() { path_.clear(); }

 private:
  // A hidden name beside the target that nothing has, most likely.
  std::string fresh_name() {
    return beside(target_, new_file_prefix(target_) + std::to_string(::getpid()) + "." +
                               std::to_string(random_() % 1000000));
  }

  std::string target_;
  std::mt19937 random_;
  std::string path_;  // empty while unnamed, and once renamed
  int fd_ = -1;
};

// Writes `text` into `file`, gives it the mode and owner of the file at
// `target`, when there is one, and flushes it to the disk; failures are
// told as writes of `shown` at `write`.
void fill(const NewFile& file, std::string_view text, const std::string& target,
          const std::string& shown, Location write) {
  write_all(file.descriptor(), text, shown, write);
  // The mode may have changed since the run began: the one it has now.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(file.descriptor(), old.st_mode & 07777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // Only root may give the file away; anyone else keeps it as created.
      [[maybe_unused]] const int ignored = ::fchown(file.descriptor(), old.st_uid, old.st_gid);
    }
  }
  int result;
  do {
    result = ::fsync(file.descriptor());
  } while (result != 0 && errno == EINTR);
  // A file system without fsync (a pipe-like special one) keeps it in order
  // anyway.
  if (result != 0 && errno != EINVAL && errno != EROFS) {
    raise_system_error(errno, FileOperation::write, shown, write);
  }
}

// An exclusive lock of the folder `folder`, while the object lives; none
// when the folder cannot be opened for reading (a folder of mode -wx), where
// the rename alone keeps the file whole.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int result = -1;
    while (fd_ >= 0 && (result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace

ReplacedFile ReplacedFile::prepare(std::string name, Location create) {
  if (name.find('\0') != std::string::npos) {
    raise_system_error(ENOENT, FileOperation::create, name, create);
  }
  // Where the system's own resolution leads: links such as /dev/stdout to a
  // pipe read as "pipe:[...]", which no path reaches.
  struct stat opened {};
  if (::stat(name.c_str(), &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode)) {
    return ReplacedFile(name, name, true, create);
  }
  std::string target = followed(name, name, create);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    raise_system_error(errno, FileOperation::create, name, create);
  }
  if (exists) {
    if (S_ISDIR(info.st_mode)) {
      raise_system_error(EISDIR, FileOperation::create, name, create);
    }
    if (!S_ISREG(info.st_mode)) {
      return ReplacedFile(std::move(name), std::move(target), true, create);
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      raise_system_error(errno, FileOperation::create, name, create);
    }
  }
  const std::string folder = folder_of(target);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    try {
      raise_system_error(error, FileOperation::create, name, create);
    } catch (RuntimeError& stop) {
      if (exists) {
        stop.explanation += " (its folder takes no new file, which replacing it needs)";
      }
      throw;
    }
  }
  // In a sticky folder (/tmp) only the file's owner, the folder's or root
  // may rename over a file, however writable it is.
  struct stat folder_info {};
  if (exists && ::stat(folder.c_str(), &folder_info) == 0 && (folder_info.st_mode & S_ISVTX) != 0 &&
      ::geteuid() != 0 && info.st_uid != ::geteuid() && folder_info.st_uid != ::geteuid()) {
    try {
      raise_system_error(EPERM, FileOperation::create, name, create);
    } catch (RuntimeError& stop) {
      stop.explanation +=
          " (another user's file in a sticky folder, which only its owner may replace)";
      throw;
    }
  }
  return ReplacedFile(std::move(name), std::move(target), false, create);
}

void ReplacedFile::write_whole(std::string_view text, Location write, Location close) const {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (through_ || (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))) {
    File file = File::create_locked(name_, create_);
    file.write_all(std::as_bytes(std::span(text)), write);
    file.close(close);
    return;
  }
  const FolderLock lock(folder_of(target_));
  const SignalsWait signals;
  if (lock.held()) {
    remove_left_new_files(target_);
  }
  // False, with nothing done, when an unnamed file cannot be given a name.
  const auto replace = [&](NewFile::Kind kind) {
    NewFile file(target_, name_, create_, kind);
    fill(file, text, target_, name_, write);
    if (!file.give_name()) {
      return false;
    }
    if (const int error = file.close(); error != 0) {
      raise_system_error(error, FileOperation::close, name_, close);
    }
    if (::rename(file.path().c_str(), target_.c_str()) != 0) {
      raise_system_error(errno, FileOperation::create, name_, create_);
    }
    file.renamed();
    return true;
  };
  if (!replace(NewFile::Kind::unnamed_if_possible)) {
    // Written anew into a named file.
    replace(NewFile::Kind::named);
  }
}

}  // namespace trainers::system
