// The screen of file lines, per line, for each set of vector instructions: the lines of a base
// file of the bench corpus's shapes (bench/make_corpus.py: 24 file lines after each session
// line), screened where they stand in blocks of the reader's size, each with the bytes to its
// block's end and 64 more to read, as the checker hands them over.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checker/file_line_screen.h"
#include "checker/record_checks.h"
#include "platform/vector_instructions.h"

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kAfterBlock = 64;
constexpr std::size_t kBlocks = 8;
constexpr int kFilesPerSession = 24;

struct LineAt {
  std::size_t at;
  std::size_t length;
};

struct Block {
  std::vector<char> chars;  // whole lines, CR LF ended, then kAfterBlock bytes more
  std::vector<LineAt> lines;
};

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

int Below(std::mt19937& random, int bound) {
  return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

// A file line of the corpus's shape: area, name, description of three to eight words, size,
// origin, from (a point of it in half the lines), CRC, and the dupe sign in one line of ten.
std::string FileLine(std::mt19937& random) {
  static const std::vector<std::string> areas = {"FIDONEWS", "NODELIST", "UTILS", "GAMES",
                                                 "PICTURES", "SOURCES",  "TEXTS", "MUSIC"};
  static const std::vector<std::string> words = {
      "archive", "update", "weekly",  "nodelist", "shareware", "utility",
      "version", "patch",  "sources", "pictures", "for",       "DOS",
      "OS/2",    "the",    "new",     "fixed",    "release",   "docs"};
  static const std::vector<std::string> stems = {"fn", "nl", "ut", "gm", "pic", "src"};
  static const std::vector<std::string> kinds = {"zip", "arj", "rar", "lzh"};
  char buffer[512];
  std::string description;
  for (int w = 3 + Below(random, 6); w > 0; --w) {
    description += Pick(random, words);
    if (w > 1) description += ' ';
  }
  char origin[48];
  std::snprintf(origin, sizeof origin, "%d:%d/%d", 1 + Below(random, 6), 1 + Below(random, 5999),
                1 + Below(random, 998));
  std::string from = origin;
  if (Below(random, 2) == 0) from += "." + std::to_string(1 + Below(random, 98));
  std::snprintf(buffer, sizeof buffer, "%-8s %s%03d.%s \"%s\" %d %s %s %08X%s",
                Pick(random, areas).c_str(), Pick(random, stems).c_str(), Below(random, 1000),
                Pick(random, kinds).c_str(), description.c_str(), 1 + Below(random, 3999999),
                origin, from.c_str(), static_cast<unsigned>(random()),
                Below(random, 10) == 0 ? " -$D" : "");
  return buffer;
}

struct Corpus {
  std::vector<Block> blocks;
  std::size_t lines = 0;
  std::size_t fileLines = 0;
};

Corpus MakeCorpus() {
  std::mt19937 random(1999);
  Corpus corpus;
  int written = 0;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    Block block;
    for (;;) {
      const bool session = written % (kFilesPerSession + 1) == 0;
      const std::string line = session ? "------ 01-01-2025 00:00:00 KV10" : FileLine(random);
      if (block.chars.size() + line.size() + 2 > kBlockBytes) break;
      block.lines.push_back({block.chars.size(), line.size()});
      block.chars.insert(block.chars.end(), line.begin(), line.end());
      block.chars.push_back('\r');
      block.chars.push_back('\n');
      ++written;
      ++corpus.lines;
      if (!session) ++corpus.fileLines;
    }
    block.chars.resize(block.chars.size() + kAfterBlock, '\0');
    corpus.blocks.push_back(std::move(block));
  }
  return corpus;
}

const Corpus& TheCorpus() {
  static const Corpus corpus = MakeCorpus();
  return corpus;
}

void BM_Screen(benchmark::State& state, platform::VectorInstructions set) {
  if (set > platform::ProcessorVectorInstructions()) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const checker::FileLineScreen screen = checker::FileLineScreenFor(set);
  if (screen == nullptr) {
    state.SkipWithError("this build has no screen for the instructions");
    return;
  }
  const Corpus& corpus = TheCorpus();
  checker::RecordContext context;
  context.writerVersion = 10;
  std::size_t passed = 0;
  for (auto _ : state) {
    passed = 0;
    for (const Block& block : corpus.blocks) {
      for (const LineAt line : block.lines) {
        passed += screen(std::string_view(block.chars.data() + line.at, line.length),
                         block.chars.size() - line.at, context);
      }
    }
    benchmark::DoNotOptimize(passed);
  }
  // Every file line of the corpus is sound: each must pass, or the screen is not what is timed.
  if (passed != corpus.fileLines) {
    state.SkipWithError("a sound file line did not pass the screen");
    return;
  }
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(corpus.lines),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_Screen, sse2, platform::VectorInstructions::Sse2)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Screen, avx2, platform::VectorInstructions::Avx2)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
