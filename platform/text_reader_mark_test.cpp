#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

// What a line sink is told, as text: each line's bytes, then "|" for a line end or
// "<mark at N>" for the end-of-file mark.
struct Told {
  std::string said;
};

const LinePieceSink Recorder{
    nullptr, [](void* told, std::string_view bytes) { static_cast<Told*>(told)->said += bytes; },
    [](void* told) { static_cast<Told*>(told)->said += "|"; },
    [](void* told, std::int64_t markAt) {
      static_cast<Told*>(told)->said += "<mark at " + std::to_string(markAt) + ">";
    }};

std::string TellingOf(const std::string& path) {
  Told told;
  LinePieceSink sink = Recorder;
  sink.context = &told;
  TextReader reader;
  EXPECT_EQ(reader.Open(path), DosOk);
  std::string spill;
  std::string_view line;
  while (reader.ReadLine(line, spill, 255, &sink) == TextReader::Status::Line) {
  }
  EXPECT_EQ(reader.ReadLine(line, spill, 255, &sink), TextReader::Status::End);
  told.said += " @" + std::to_string(reader.EndOfFileMarkAt());
  return told.said;
}

TEST(TextReader, TellsWhereTheEndOfFileMarkStandsOnceAfterTheLineItEnds) {
  // Lines that cross the reader's blocks (64 KiB) as well as lines inside one.
  const std::string far(70'000, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::string told;
  } cases[] = {
      {"no mark", "a\r\nb", "a|b| @-1"},
      {"a mark inside a line",
       "a\r\nb\x1a"
       "c\r\n",
       "a|b<mark at 4> @4"},
      {"a mark at a line's start", "a\r\n\x1a\x1a", "a|<mark at 3> @3"},
      {"a mark at the file's start",
       "\x1a"
       "a",
       "<mark at 0> @0"},
      {"a mark after a LF", "a\n\x1a", "a|<mark at 2> @2"},
      {"a mark in a line across blocks",
       far + "\x1a"
             "b",
       far + "<mark at 70000> @70000"},
      {"a mark after a line across blocks", far + "\r\n\x1a", far + "|<mark at 70002> @70002"},
      {"a mark in the second block", far + "\r\nb\x1a", far + "|b<mark at 70003> @70003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "f.kvb", c.bytes);
    EXPECT_EQ(TellingOf(dir / "f.kvb"), c.told);
  }
}

TEST(TextReader, ASinkWithoutAMarkOfItsOwnTakesItAsTheEndOfTheLine) {
  TempDir dir;
  WriteFile(dir / "f.kvb",
            "a\r\nb\x1a"
            "c");
  Told told;
  const LinePieceSink sink{&told, Recorder.piece, Recorder.endOfLine};
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "f.kvb"), DosOk);
  std::string spill;
  std::string_view line;
  while (reader.ReadLine(line, spill, 255, &sink) == TextReader::Status::Line) {
  }
  EXPECT_EQ(told.said, "a|b|");
}

}  // namespace
}  // namespace platform
