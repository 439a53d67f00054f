// The yardstick of a whole run: the least a program can do that trains the
// same set the same way. It reads the typed name from standard input, the
// text <name>.txt into memory (a label, whole numbers, the last one the
// target, each line ended by CR LF), appends the bias 1 to every pattern,
// and runs the rule's epoch loop from zero weights until an epoch changes
// nothing, or `epochs` epochs (0: no bound); then writes the weights. No
// checks, no pattern store, no check before training, no libraries but the
// C++ runtime.
//   minimal_trainer perceptron|delta [epochs] < typed-name
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool delta = argc > 1 && std::string(argv[1]) == "delta";
  const long long bound = argc > 2 ? std::atoll(argv[2]) : 0;
  char typed[64] = {};
  if (std::fgets(typed, sizeof typed, stdin) == nullptr) {
    return 2;
  }
  std::string name(typed);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
    name.pop_back();
  }
  std::FILE* in = std::fopen((name + ".txt").c_str(), "rb");
  if (in == nullptr) {
    return 2;
  }
  std::string text;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    text.append(buffer, got);
  }
  std::fclose(in);

  // x: every pattern's values and its bias; t: the targets.
  std::vector<std::int16_t> x;
  std::vector<int> t;
  int n = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    std::vector<int> values;
    const char* p = line.c_str();
    while (*p != '\0' && *p != ' ') {
      ++p;  // the label
    }
    for (char* next; *p != '\0'; p = next) {
      const long v = std::strtol(p, &next, 10);
      if (next == p) {
        break;
      }
      values.push_back(static_cast<int>(v));
    }
    if (values.empty()) {
      continue;
    }
    t.push_back(values.back());
    values.back() = 1;
    n = static_cast<int>(values.size());
    x.insert(x.end(), values.begin(), values.end());
  }
  const std::size_t count = t.size();

  // The rule: s = w·x, out = 1 if s > 0 else 0, δ = t - out, w += rate δ x.
  std::vector<double> wd(static_cast<std::size_t>(n), 0.0);
  std::vector<std::int16_t> wp(static_cast<std::size_t>(n), 0);
  long long epochs = 0;
  for (bool changed = true; changed && (bound == 0 || epochs < bound);) {
    changed = false;
    ++epochs;
    for (std::size_t k = 0; k < count; ++k) {
      const std::int16_t* v = &x[k * static_cast<std::size_t>(n)];
      if (delta) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) {
          s = v[i] * wd[static_cast<std::size_t>(i)] + s;
        }
        const double error = t[k] - (s > 0.0 ? 1.0 : 0.0);
        if (error != 0.0) {
          for (int i = 0; i < n; ++i) {
            wd[static_cast<std::size_t>(i)] += 10.0 * error * v[i];
          }
          changed = true;
        }
      } else {
        std::int16_t s = 0;
        for (int i = 0; i < n; ++i) {
          s = static_cast<std::int16_t>(s + v[i] * wp[static_cast<std::size_t>(i)]);
        }
        const int error = t[k] - (s > 0 ? 1 : 0);
        if (error != 0 && (t[k] == 0 || t[k] == 1)) {
          for (int i = 0; i < n; ++i) {
            wp[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(wp[static_cast<std::size_t>(i)] + error * v[i]);
          }
          changed = true;
        }
      }
    }
  }
  std::FILE* out = delta ? stdout : std::fopen("vystup.txt", "wb");
  if (out == nullptr) {
    return 5;
  }
  std::fprintf(out, "V %lld. pruchodu\r\n", epochs);
  for (int i = 0; i < n; ++i) {
    if (delta) {
      std::fprintf(out, "%.11f ", wd[static_cast<std::size_t>(i)]);
    } else {
      std::fprintf(out, "%d ", wp[static_cast<std::size_t>(i)]);
    }
  }
  std::fprintf(out, ")\r\n\r\n");
  return out == stdout || std::fclose(out) == 0 ? 0 : 101;
}
