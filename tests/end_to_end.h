// Helpers for whole runs of delta_trainer and perceptron_trainer, each in a
// fresh folder: every byte of standard output, the exit status and the files
// left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace trainers {

namespace end_to_end {

using testing_support::Pattern;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

inline const std::string DELTA_PROMPT = "Program \"Delta Rule\"\r\nZadejte jmeno souboru: ";
inline const std::string PERCEPTRON_PROMPT = "Program \"Perceptron\"\r\nZadejte jmeno souboru: ";

inline const std::string AND_TEXT = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n";
inline const std::string XOR_TEXT = "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n";
// The store of AND, and of XOR, which has the same inputs.
inline const std::string AND_STORE = testing_support::bytes(
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0});

// vystup.txt after a run that ended by its own rule.
inline std::string completed_result(int epochs, int corrections, const std::vector<int>& w) {
  std::string text = "V " + std::to_string(epochs) +
                     ". pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                     "Vektor vah byl zmenen " +
                     std::to_string(corrections) + " krat.\r\nVektor vah je = (";
  for (const int weight : w)
    text += std::to_string(weight) + " ";
  return text + ")\r\n\r\n";
}

struct Case {
  const char* what;
  std::map<std::string, std::string> files = {};  // written into the folder first
  std::string typed;                              // the line typed at the prompt
  std::string out;                                // standard output after the prompt
  int status;
  std::map<std::string, std::string> left = {};  // files expected afterwards, byte for byte
  RunOptions options = {};                       // how to run it; the typed line is added
  std::string err = {};                          // standard error, when not empty

  // Made after `files`: symbolic links (name -> target) and FIFOs.
  std::map<std::string, std::string> links = {};
  std::vector<std::string> fifos = {};
  std::vector<std::string> sockets = {};  // bound, then closed: nothing listens
  // Names expected not to exist afterwards, not even as links.
  std::vector<std::string> absent = {};
  // When not empty, every name the folder holds afterwards, sorted: no
  // other file is left there.
  std::vector<std::string> folder = {};
};

// The names in the folder `path`, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline RunResult run_case(const std::string& program, const Case& c, const TempDir& dir) {
  for (const auto& [name, content] : c.files) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    testing_support::write_file(dir.file(name), content);
  }
  for (const auto& [name, target] : c.links) {
    std::filesystem::create_symlink(target, dir.file(name));
  }
  for (const std::string& name : c.fifos) {
    if (::mkfifo(dir.file(name).c_str(), 0666) != 0) {
      throw std::runtime_error("mkfifo " + name);
    }
  }
  for (const std::string& name : c.sockets) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.file(name);
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
      throw std::runtime_error("socket " + name);
    }
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound) {
      throw std::runtime_error("bind " + name);
    }
  }
  RunOptions options = c.options;
  options.input = c.typed;
  return testing_support::run_program(program, dir.path(), options);
}

inline void check_cases(const std::string& program, const std::string& prompt,
                        std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    TempDir dir;
    const RunResult result = run_case(program, c, dir);
    EXPECT_FALSE(result.timed_out) << c.what;
    EXPECT_EQ(result.out, prompt + c.out) << c.what;
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.err;
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err) << c.what;
    }
    for (const auto& [name, content] : c.left) {
      ASSERT_TRUE(testing_support::file_exists(dir.file(name))) << c.what << ": " << name;
      EXPECT_EQ(read_file(dir.file(name)), content) << c.what << ": " << name;
    }
    if (!c.folder.empty()) {
      EXPECT_EQ(folder_names(dir.path()), c.folder) << c.what;
    }
    for (const std::string& name : c.absent) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file(name))))
          << c.what << ": " << name;
    }
  }
}

}  // namespace end_to_end

}  // namespace trainers
