#pragma once

#include <string>
#include <string_view>

#include "system/runtime_error.h"

namespace trainers::system {

// Where a run's result file will be written, found before the work that
// produces the result begins, and then the writing of it, so that a reader
// sees the old file or the new one, never a part, and a failure leaves the
// old one as it was.
//
// A regular file (or a symbolic link to one, or a name that does not exist
// yet) is replaced: the new text goes whole into a new file beside the one
// the name leads to, is flushed to the disk, takes the old file's mode, and
// is renamed over it; a symbolic link stays and leads to the new file, while
// another hard link of the old file keeps the old text. Anything else (a
// FIFO, /dev/null, /dev/stdout) is written through, as a file created for
// writing.
class ReplacedFile {
 public:
  // Finds every reason why `name` cannot be written that can be found
  // without writing: a directory, a file without write permission, a folder
  // that cannot take the new file, a missing folder. Throws the RuntimeError
  // that creating the file would meet, at `create`.
  static ReplacedFile prepare(std::string name, Location create);

  // Writes `text` as described above. The replacement is made under an
  // exclusive lock (flock) of the folder that holds the file, so that runs
  // that end at once replace it one after the other; keyboard interrupts,
  // terminations and hang-ups wait until it is done. A write that fails is
  // told at `write`, a close at `close`; on every failure the new file is
  // removed and the old one is left as it was.
  void write_whole(std::string_view text, Location write, Location close) const;

  const std::string& name() const { return name_; }

 private:
  ReplacedFile(std::string name, std::string target, bool through, Location create)
      : name_(std::move(name)), target_(std::move(target)), through_(through), create_(create) {}

  std::string name_;    // as given, for explanations
  std::string target_;  // the path it leads to, symbolic links followed
  bool through_;        // not a regular file: written through
  Location create_;
};

}  // namespace trainers::system
