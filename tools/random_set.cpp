// random_set: writes a random training set on standard output, for trying
// the trainers on sets larger than the examples and for measuring them.
//
//   random_set PATTERNS INPUTS [--seed N] [--min A] [--max B] [--separable]
//
// Each line is a label, INPUTS values drawn evenly from A ... B (0 and 1
// unless given) and a target, ended by CR LF. Targets are 0 or 1 at random,
// or with --separable those of a hidden weight vector with coefficients in
// -5 ... 5 (target 1 where its net input is positive), so that weights that
// separate the set exist. The same arguments give the same bytes on every
// machine: std::mt19937's output is fixed by the C++ standard, and values are
// drawn from it here rather than through the library's distributions, whose
// results differ between implementations.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  long patterns = 0;
  long inputs = 0;
  std::uint32_t seed = 1;
  long min = 0;
  long max = 1;
  bool separable = false;
};

// A whole number from lo to hi, every one equally likely: draws outside the
// largest multiple of the range's width are rejected.
long draw(std::mt19937& random, long lo, long hi) {
  const std::uint64_t width = static_cast<std::uint64_t>(hi - lo) + 1;
  const std::uint64_t span = std::uint64_t{1} << 32;
  const std::uint64_t limit = span - span % width;
  std::uint64_t r = random();
  while (r >= limit)
    r = random();
  return lo + static_cast<long>(r % width);
}

std::optional<long> number(std::string_view text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(std::string(text), &used);
    if (used == text.size())
      return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--separable") {
      options.separable = true;
      continue;
    }
    if (arg == "--seed" || arg == "--min" || arg == "--max") {
      if (i + 1 == argc)
        return std::nullopt;
      const auto value = number(argv[++i]);
      if (!value)
        return std::nullopt;
      if (arg == "--seed")
        options.seed = static_cast<std::uint32_t>(*value);
      else
        (arg == "--min" ? options.min : options.max) = *value;
      continue;
    }
    const auto value = number(arg);
    if (!value || *value < 1)
      return std::nullopt;
    counts.push_back(*value);
  }
  if (counts.size() != 2 || options.min > options.max)
    return std::nullopt;
  options.patterns = counts[0];
  options.inputs = counts[1];
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: random_set PATTERNS INPUTS [--seed N] [--min A] [--max B] "
                 "[--separable]\n";
    return 2;
  }
  std::mt19937 random(options->seed);
  // The hidden weights, the bias's last, and every pattern's coin for its
  // target are drawn with and without --separable, so that a seed gives the
  // same inputs either way.
  std::vector<long> hidden(static_cast<std::size_t>(options->inputs) + 1);
  for (long& v : hidden)
    v = draw(random, -5, 5);
  std::string line;
  for (long k = 1; k <= options->patterns; ++k) {
    line.assign(1, 'P');
    line += std::to_string(k % 10000);
    long long s = hidden.back();
    for (long i = 0; i < options->inputs; ++i) {
      const long x = draw(random, options->min, options->max);
      s += static_cast<long long>(x) * hidden[static_cast<std::size_t>(i)];
      line += ' ';
      line += std::to_string(x);
    }
    const long coin = draw(random, 0, 1);
    const long target = options->separable ? (s > 0 ? 1 : 0) : coin;
    line += target == 1 ? " 1\r\n" : " 0\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
