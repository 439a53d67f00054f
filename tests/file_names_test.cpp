#include "trainset/file_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/test_support.h"
#include "trainset/dialogue.h"

namespace trainers {

namespace {

using trainset::derive_file_names;
using trainset::FileNames;

struct NameCase {
  std::string typed;
  std::string text_name;
  std::string store_name;
};

TEST(DeriveFileNames, FollowsTheNameTable) {
  const NameCase cases[] = {
      {.typed = "and", .text_name = "and.txt", .store_name = "and1.dat"},
      {.typed = "and.txt", .text_name = "and.txt", .store_name = "and1.dat"},
      {.typed = "xor data", .text_name = "xor.txt", .store_name = "xor1.dat"},
      {.typed = "abcdefgh", .text_name = "abcdefgh.txt", .store_name = "abcdefg1.dat"},
      {.typed = "abcdefghijk", .text_name = "abcdefgh.txt", .store_name = "abcdefg1.dat"},
      {.typed = "abcdefg.", .text_name = "abcdefg.txt", .store_name = "abcdefg1.dat"},
      {.typed = "a.b.c", .text_name = "a.txt", .store_name = "a1.dat"},
      {.typed = "", .text_name = ".txt", .store_name = "1.dat"},
      // A leading space or dot leaves both bases empty.
      {.typed = " and", .text_name = ".txt", .store_name = "1.dat"},
      {.typed = ".and", .text_name = ".txt", .store_name = "1.dat"},
      // A tab is an ordinary character of the base.
      {.typed = "a\tb", .text_name = "a\tb.txt", .store_name = "a\tb1.dat"},
      // Nothing after the eighth character counts, not even a dot.
      {.typed = "abcdefghi.txt", .text_name = "abcdefgh.txt", .store_name = "abcdefg1.dat"},
      {.typed = "abcdefgh ", .text_name = "abcdefgh.txt", .store_name = "abcdefg1.dat"},
      // A space at position 8 is found and shortens nothing further.
      {.typed = "abcdefg xyz", .text_name = "abcdefg.txt", .store_name = "abcdefg1.dat"},
      // Seven characters are used whole for both bases.
      {.typed = "abcdefg", .text_name = "abcdefg.txt", .store_name = "abcdefg1.dat"},
      // Separators and drive letters are ordinary characters.
      {.typed = "d/x", .text_name = "d/x.txt", .store_name = "d/x1.dat"},
      {.typed = "C:\\ab", .text_name = "C:\\ab.txt", .store_name = "C:\\ab1.dat"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(derive_file_names(c.typed), (FileNames{c.text_name, c.store_name}))
        << "typed \"" << c.typed << "\"";
  }
}

// Feeds `input` to read_typed_line through a pipe; returns what was read and
// the bytes that were left unread.
std::pair<trainset::TypedLine, std::string> type_line(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  const trainset::TypedLine typed = trainset::read_typed_line(system::Console{fds[0], -1});
  std::string rest;
  char c;
  while (::read(fds[0], &c, 1) == 1) {
    rest += c;
  }
  ::close(fds[0]);
  return {typed, rest};
}

TEST(ReadTypedLine, FromAPipeEndsAtLineEndCtrlZOrTheNinthCharacterAndReadsNoFurther) {
  const struct {
    std::string input, name;
    bool longer = false;
    std::string rest;
  } cases[] = {
      {.input = "and\n", .name = "and", .rest = ""},
      {.input = "and\r\nmore", .name = "and", .rest = "\nmore"},
      {.input = "and\x1a"
                "rest",
       .name = "and",
       .rest = "rest"},
      {.input = "and", .name = "and", .rest = ""},
      {.input = "", .name = "", .rest = ""},
      {.input = "\n", .name = "", .rest = ""},
      {.input = "abcdefgh", .name = "abcdefgh", .rest = ""},
      {.input = "abcdefgh\n", .name = "abcdefgh", .rest = ""},
      {.input = "abcdefgh\r\n", .name = "abcdefgh", .rest = "\n"},
      {.input = "abcdefghi\n", .name = "abcdefgh", .longer = true, .rest = "\n"},
      {.input = "abcdefghijk\nnext", .name = "abcdefgh", .longer = true, .rest = "jk\nnext"},
      {.input = "ab cd\n", .name = "ab cd", .rest = ""},
      {.input = "\xe9\xfe\n", .name = "\xe9\xfe", .rest = ""},
  };
  for (const auto& c : cases) {
    const auto [typed, rest] = type_line(c.input);
    EXPECT_EQ(typed, (trainset::TypedLine{c.name, c.longer})) << "input " << c.input;
    EXPECT_EQ(rest, c.rest) << "input " << c.input;
  }
}

TEST(FileNamesOf, HintsAtAnEmptyOrCutName) {
  EXPECT_EQ(trainset::file_names_of({"", false}),
            (FileNames{".txt", "1.dat", "no name was typed"}));
  EXPECT_EQ(trainset::file_names_of({"abcdefgh", true}),
            (FileNames{"abcdefgh.txt", "abcdefg1.dat",
                       "only the first 8 characters of the typed line count"}));
  EXPECT_EQ(trainset::file_names_of({"and", false}), (FileNames{"and.txt", "and1.dat"}));
}

// A name cut at its first dot is told so, and not where the cut left the
// name as typed.
TEST(FileNamesOf, HintsAtANameCutAtItsFirstDot) {
  const std::string folder = "; a folder in the name works where it has no dot: sub/and";
  EXPECT_EQ(
      trainset::file_names_of({"./and", false}),
      (FileNames{".txt", "1.dat",
                 "the name ends at its first dot, so the typed \"./and\" names .txt" + folder}));
  EXPECT_EQ(trainset::file_names_of({"../sets/", true}),
            (FileNames{".txt", "1.dat",
                       "the name ends at its first dot, so the typed line beginning "
                       "\"../sets/\" names .txt" +
                           folder}));
  EXPECT_EQ(
      trainset::file_names_of({"my.set", false}),
      (FileNames{"my.txt", "my1.dat",
                 "the name ends at its first dot, so the typed \"my.set\" names my.txt" + folder}));
  EXPECT_EQ(trainset::file_names_of({"and.txt", false}), (FileNames{"and.txt", "and1.dat"}));
  EXPECT_EQ(trainset::file_names_of({"ab cd.e", false}), (FileNames{"ab.txt", "ab1.dat"}));
  EXPECT_EQ(trainset::file_names_of({"sub/and", false}),
            (FileNames{"sub/and.txt", "sub/and1.dat"}));
}

// A typed line that reads as a line of a training text (the text given on
// standard input) is told so when its name leads to no text.
TEST(FileNamesOf, HintsAtATextGivenForTheName) {
  const std::string hint =
      " looks like a line of a training text: standard input gives the name, not the text: "
      "printf 'and\\n' | the program reads and.txt";
  const struct {
    const char* name;
    bool longer;
    std::string hint;  // empty for none
  } cases[] = {
      {.name = "A 0 0 0", .longer = false, .hint = "the typed line \"A 0 0 0\"" + hint},
      {.name = "A\t0\t1", .longer = false, .hint = "the typed line \"A\\t0\\t1\"" + hint},
      {.name = "ABCDE $F", .longer = false, .hint = "the typed line \"ABCDE $F\"" + hint},
      // The last word of a longer line may be cut: it need only begin a number.
      {.name = "A 0 0 -", .longer = true, .hint = "the typed line beginning \"A 0 0 -\"" + hint},
      {.name = "A 12 345", .longer = true, .hint = "the typed line beginning \"A 12 345\"" + hint},
      {.name = "A 0 0 -", .longer = false, .hint = ""},
      {.name = "xor data", .longer = false, .hint = ""},
      {.name = "A 0 0 x", .longer = false, .hint = ""},
      {.name = "ABCDEF 1", .longer = false, .hint = ""},
      {.name = " 1 2", .longer = false, .hint = ""},
      {.name = "A  ", .longer = false, .hint = ""},
      {.name = "A 1.txt", .longer = false, .hint = ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trainset::file_names_of({c.name, c.longer}).typed_hint, c.hint) << c.name;
  }
}

TEST(AskFileNames, WritesBannerAndPromptThenDerives) {
  testing_support::TempDir dir;
  const std::string out = dir.file("out");
  testing_support::write_file(out, "");
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::write(in[1], "xor data\r\n", 10), 10);
  ::close(in[1]);
  const int out_fd = ::open(out.c_str(), O_WRONLY);
  const FileNames names = trainset::ask_file_names({in[0], out_fd}, "Program \"X\"");
  ::close(out_fd);
  ::close(in[0]);
  EXPECT_EQ(names, (FileNames{"xor.txt", "xor1.dat"}));
  EXPECT_EQ(testing_support::read_file(out), "Program \"X\"\r\nZadejte jmeno souboru: ");
}

}  // namespace

}  // namespace trainers
