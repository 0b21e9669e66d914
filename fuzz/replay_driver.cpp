// Replays a stored seed corpus through a fuzz entry point, then a fixed number of inputs mutated
// from it with a fixed seed, so that every run tries the same inputs (for CI, where no fuzzing
// engine is at hand). A crash or a sanitizer report ends the run; the input being tried is always
// in <program>.last_input in the working folder, to be tried again on its own:
//   <program> CORPUS_FOLDER [MUTATIONS [SEED [DICTIONARY]]]
//   <program> --one FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entry.h"

namespace {

using Bytes = std::string;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dictionary in libFuzzer's format: one "token" a line, with \\, \" and \xNN escapes; lines
// that are empty or start with # are skipped.
std::vector<Bytes> ReadDictionary(const std::filesystem::path& path) {
  std::vector<Bytes> tokens;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('"'), close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    Bytes token;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (line[i] != '\\' || i + 1 >= close) {
        token += line[i];
      } else if (line[i + 1] == 'x' && i + 3 < close) {
        token += static_cast<char>(std::strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else {
        token += line[++i];
      }
    }
    tokens.push_back(token);
  }
  return tokens;
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

class Mutator {
 public:
  Mutator(const std::vector<Bytes>& corpus, std::vector<Bytes> dictionary, std::uint64_t seed)
      : corpus_(corpus), dictionary_(std::move(dictionary)), random_(seed) {}

  Bytes Next() {
    Bytes input = corpus_[random_.Below(corpus_.size())];
    const std::size_t steps = 1 + random_.Below(4);
    for (std::size_t i = 0; i < steps; ++i) Mutate(input);
    if (input.size() > kMaxSize) input.resize(kMaxSize);
    return input;
  }

 private:
  static constexpr std::size_t kMaxSize = 64 * 1024;

  void Mutate(Bytes& b) {
    static const char kBytes[] = {0,   '\x01', '\x04', '\x7F', '\x80', '\xFF', '\'', '#',  '(', ')',
                                  '<', '>',    '[',    ']',    '=',    '\n',   '?',  '\\', '-', '9'};
    static const char* const kNumbers[] = {"-2147483648", "2147483647", "4294967295", "-1",       "0",
                                           "16777216",    "-16777216",  "65535",      "$FFFFFFFF"};
    const std::size_t at = random_.Below(b.size() + 1);
    switch (random_.Below(8)) {
      case 0:  // flip a bit
        if (!b.empty()) b[at % b.size()] ^= static_cast<char>(1u << random_.Below(8));
        break;
      case 1:  // a byte that means something to a parser
        if (!b.empty()) b[at % b.size()] = kBytes[random_.Below(sizeof kBytes)];
        break;
      case 2:  // drop a run
        b.erase(std::min(at, b.size()), 1 + random_.Below(16));
        break;
      case 3:  // random bytes
        for (std::size_t n = 1 + random_.Below(8); n > 0; --n)
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(random_.Next()));
        break;
      case 4: {  // repeat a run elsewhere (makes nesting and long inputs)
        if (b.empty()) break;
        const std::size_t from = random_.Below(b.size());
        const Bytes run = b.substr(from, 1 + random_.Below(256));
        for (std::size_t n = 1 + random_.Below(3); n > 0; --n) b.insert(at, run);
        break;
      }
      case 5:  // a token of the input's language
        if (!dictionary_.empty()) b.insert(at, dictionary_[random_.Below(dictionary_.size())]);
        break;
      case 6: {  // a number made extreme
        const std::size_t digit = b.find_first_of("0123456789", at);
        if (digit == Bytes::npos) {
          b.insert(at, kNumbers[random_.Below(std::size(kNumbers))]);
          break;
        }
        std::size_t end = b.find_first_not_of("0123456789", digit);
        if (end == Bytes::npos) end = b.size();
        const std::size_t begin = digit > 0 && b[digit - 1] == '-' ? digit - 1 : digit;
        b.replace(begin, end - begin, kNumbers[random_.Below(std::size(kNumbers))]);
        break;
      }
      default: {  // the head of this input, the tail of another
        const Bytes& other = corpus_[random_.Below(corpus_.size())];
        b = b.substr(0, at) + other.substr(random_.Below(other.size() + 1));
        break;
      }
    }
  }

  const std::vector<Bytes>& corpus_;
  std::vector<Bytes> dictionary_;
  Random random_;
};

std::string g_lastInputPath;

void Run(const Bytes& input) {
  if (std::FILE* f = std::fopen(g_lastInputPath.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER [MUTATIONS [SEED [DICTIONARY]]] | --one FILE\n", argv[0]);
    return 2;
  }
  g_lastInputPath = std::filesystem::path(argv[0]).filename().string() + ".last_input";
  if (std::string(argv[1]) == "--one" && argc > 2) {
    Run(ReadFile(argv[2]));
    std::printf("replay: 1 passed, 0 failed\n");
    return 0;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Bytes> corpus;
  for (const auto& f : files) corpus.push_back(ReadFile(f));
  if (corpus.empty()) {
    std::fprintf(stderr, "%s: no seed inputs in %s\n", argv[0], argv[1]);
    return 2;
  }
  const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  std::vector<Bytes> dictionary = argc > 4 ? ReadDictionary(argv[4]) : std::vector<Bytes>{};

  for (const Bytes& input : corpus) Run(input);
  Mutator mutator(corpus, std::move(dictionary), seed);
  for (long i = 0; i < mutations; ++i) Run(mutator.Next());
  std::printf("replay: %zu seeds and %ld mutated inputs\nreplay: %ld passed, 0 failed\n", corpus.size(),
              mutations, static_cast<long>(corpus.size()) + mutations);
  return 0;
}
