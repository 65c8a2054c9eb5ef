// Reading a 100 MB file of 80-byte lines with OpenText and NextLine, beside the floor for
// any line reader: counting line feeds with memchr over the same bytes read in big blocks.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/text_file.h"

namespace {

// Divides evenly by kLineBytes into 1310720 lines, so the file is exactly this long and the byte
// rates computed from it hold.
constexpr std::size_t kFileBytes = 100u * 1024 * 1024;
constexpr std::size_t kLineBytes = 80;  // 78 characters and CR LF

// Both are set by MakeCorpus, which must run before a benchmark opens the file.
std::string benchDir;
std::string benchFile;

void MakeCorpus() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/next_line_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  benchDir = pattern;
  benchFile = benchDir + "/lines.txt";
  std::ofstream out(benchFile, std::ios::binary);
  std::string block;
  block.reserve(1 << 20);
  char line[kLineBytes + 1];
  for (std::size_t n = 0; n < kFileBytes / kLineBytes; ++n) {
    const int used = std::snprintf(
        line, sizeof line, "FILE%06zu.ZIP  \"Line %zu of the corpus\" %zu", n % 1000000, n, n * 7);
    // The text takes at most 52 characters (n = 1310719, n * 7 = 9175033), so the fill length
    // stays positive. The blanks also cover snprintf's terminating zero.
    std::memset(line + used, ' ', kLineBytes - 2 - static_cast<std::size_t>(used));
    line[kLineBytes - 2] = '\r';
    line[kLineBytes - 1] = '\n';
    block.append(line, kLineBytes);
    // Reached after 13108 lines, at 1048640 bytes, as 80 does not divide 1 MiB.
    if (block.size() >= (1u << 20)) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  // The last 13028 lines do not fill a block and are written here.
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", benchFile.c_str());
    std::exit(1);
  }
}

// Each iteration opens the file anew and reads it to its end, so opening and closing are timed
// too.
void BM_NextLine(benchmark::State& state) {
  std::int64_t lines = 0;
  for (auto _ : state) {
    text::TextFile file;
    if (!text::OpenText(benchFile, file, text::ModeRead)) {
      state.SkipWithError("cannot open the corpus");
      return;
    }
    text::Text line;
    while (text::NextLine(file, line, text::Comments::Skipped) != text::LineRead::End)
      benchmark::DoNotOptimize(line);
    file.Close();
    lines = file.LineCount();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_MemchrLineCount(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  std::int64_t lines = 0;
  for (auto _ : state) {
    const int fd = open(benchFile.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the corpus");
      return;
    }
    // Reset for each pass, so the counter shows the lines of one file and not the sum over the
    // iterations.
    lines = 0;
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
      const char* p = buffer.data();
      const char* end = p + got;
      // A match moves p just past the line feed. At the end of the buffer the length is 0 and
      // memchr returns null, which ends the loop.
      while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_NextLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemchrLineCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the corpus exists before the runs and its
// directory goes after them.
int main(int argc, char** argv) {
  MakeCorpus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(benchDir);
  return 0;
}
