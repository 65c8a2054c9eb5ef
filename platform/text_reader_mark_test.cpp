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

const std::string Z = "\x1a";  // the end-of-file mark

// What a line sink is told, as text: each line's bytes, then "|" for a line end or
// "<mark at N>" for the end-of-file mark; then what follows the mark, and in how many pieces.
struct Told {
  std::string said;
  std::string after;
  int afterPieces = 0;
};

const LinePieceSink Recorder{
    nullptr, [](void* told, std::string_view bytes) { static_cast<Told*>(told)->said += bytes; },
    [](void* told) { static_cast<Told*>(told)->said += "|"; },
    [](void* told, std::int64_t markAt) {
      static_cast<Told*>(told)->said += "<mark at " + std::to_string(markAt) + ">";
    },
    [](void* told, std::string_view bytes) {
      static_cast<Told*>(told)->after += bytes;
      ++static_cast<Told*>(told)->afterPieces;
    }};

// Reads the file at path to its end with sink told what the reader hands it.
Told TellingOf(const std::string& path, LinePieceSink sink = Recorder) {
  Told told;
  sink.context = &told;
  TextReader reader;
  EXPECT_EQ(reader.Open(path), DosOk);
  std::string spill;
  std::string_view line;
  while (reader.ReadLine(line, spill, 255, &sink) == TextReader::Status::Line) {
  }
  EXPECT_EQ(reader.ReadLine(line, spill, 255, &sink), TextReader::Status::End);
  told.said += " @" + std::to_string(reader.EndOfFileMarkAt());
  return told;
}

TEST(TextReader, TellsWhereTheEndOfFileMarkStandsAndHandsOverWhatFollowsIt) {
  // Lines that cross the reader's blocks (64 KiB) as well as lines inside one.
  const std::string far(70'000, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::string told;
    std::string after;
    int afterPieces;
  } cases[] = {
      {"no mark", "a\r\nb", "a|b| @-1", "", 0},
      {"a mark inside a line", "a\r\nb" + Z + "c\r\n", "a|b<mark at 4> @4", Z + "c\r\n", 1},
      {"a mark at a line's start", "a\r\n" + Z + Z, "a|<mark at 3> @3", Z + Z, 1},
      {"a mark at the file's start", Z + "a", "<mark at 0> @0", Z + "a", 1},
      {"a mark after a LF", "a\n" + Z, "a|<mark at 2> @2", Z, 1},
      {"a mark in a line across blocks", far + Z + "b", far + "<mark at 70000> @70000", Z + "b", 1},
      {"a mark after a line across blocks", far + "\r\n" + Z, far + "|<mark at 70002> @70002", Z,
       1},
      {"a mark in the second block", far + "\r\nb" + Z, far + "|b<mark at 70003> @70003", Z, 1},
      {"blocks after the mark", "a" + Z + far, "a<mark at 1> @1", Z + far, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "f.kvb", c.bytes);
    const Told told = TellingOf(dir / "f.kvb");
    EXPECT_EQ(told.said, c.told);
    EXPECT_EQ(told.after, c.after);
    EXPECT_EQ(told.afterPieces, c.afterPieces);
  }
}

TEST(TextReader, ASinkWithoutAMarkOfItsOwnTakesItAsTheEndOfTheLineAndGetsNothingAfter) {
  TempDir dir;
  WriteFile(dir / "f.kvb", "a\r\nb" + Z + "c");
  const Told told =
      TellingOf(dir / "f.kvb", LinePieceSink{nullptr, Recorder.piece, Recorder.endOfLine});
  EXPECT_EQ(told.said, "a|b| @4");
}

}  // namespace
}  // namespace platform
