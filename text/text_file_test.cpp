#include "text/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "text/fatal_error.h"
#include "text/text_test_print.h"

namespace text {
namespace {

namespace fs = std::filesystem;

// Each test in a fresh directory of its own, with the console captured.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::console::CaptureForTests();
    std::random_device random;
    for (;;) {
      dir_ = fs::temp_directory_path() / ("text_file_test_" + std::to_string(random()));
      if (fs::create_directory(dir_)) break;
    }
  }
  void TearDown() override {
    platform::console::TakeCaptured();
    fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string MakeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
    return PathOf(name);
  }

  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path dir_;
};

struct Read {
  int result;
  std::string line;
};

// Every NextLine result and line until the end, and the line text the end leaves.
std::vector<Read> ReadAll(TextFile& file, bool skipComments) {
  std::vector<Read> reads;
  Text line("untouched");
  int result;
  do {
    result = static_cast<int>(
        NextLine(file, line, skipComments ? Comments::Skipped : Comments::Delivered));
    reads.push_back({result, line.Str()});
  } while (result != 2 && reads.size() < 100);
  return reads;
}

void ExpectReads(const std::vector<Read>& actual, const std::vector<Read>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    EXPECT_EQ(actual[i].result, expected[i].result);
    EXPECT_EQ(actual[i].line, expected[i].line);
  }
}

TEST_F(TextFileTest, NextLineTellsContentBlankAndEnd) {
  const std::string path = MakeFile("six.txt", "\r\n   \r\n;note\r\n  ;note\r\n\tx\r\na\r\n");
  {
    TextFile file;
    ASSERT_TRUE(OpenText(path, file, ModeRead));
    ExpectReads(ReadAll(file, true),
                {{0, ""}, {0, "   "}, {1, "  ;note"}, {1, "\tx"}, {1, "a"}, {2, "a"}});
    EXPECT_EQ(file.LineCount(), 6);
    file.Close();
  }
  {
    TextFile file;
    ASSERT_TRUE(OpenText(path, file, ModeRead));
    ExpectReads(
        ReadAll(file, false),
        {{0, ""}, {0, "   "}, {1, ";note"}, {1, "  ;note"}, {1, "\tx"}, {1, "a"}, {2, "a"}});
    EXPECT_EQ(file.LineCount(), 6);
  }
}

TEST_F(TextFileTest, LineEndsAndTheEndOfTheFile) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
    int lineCount;
  } cases[] = {
      {"comments at the end", "a\r\n;c1\r\n;c2\r\n", {{1, "a"}, {2, ";c2"}}, 3},
      {"empty file", "", {{2, "untouched"}}, 0},
      {"no final line end", "a\r\nb", {{1, "a"}, {1, "b"}, {2, "b"}}, 2},
      {"bare CR and LF", "a\rb\nc\r\n\r\n", {{1, "a"}, {1, "b"}, {1, "c"}, {0, ""}, {2, ""}}, 4},
      {"Ctrl-Z inside a line",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {{1, "a"}, {1, "b"}, {2, "b"}},
       2},
      {"Ctrl-Z after a line end",
       "a\r\n\x1a"
       "b\r\n",
       {{1, "a"}, {2, "a"}},
       1},
      {"Ctrl-Z first",
       "\x1a"
       "a\r\n",
       {{2, "untouched"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file;
    ASSERT_TRUE(OpenText(MakeFile("case.txt", c.bytes), file, ModeRead));
    ExpectReads(ReadAll(file, true), c.reads);
    EXPECT_EQ(file.LineCount(), c.lineCount);
  }
}

TEST_F(TextFileTest, LongLineIsCutTo255AndCountsOnce) {
  const std::string longLine = std::string(254, 'x') + "yz" + std::string(44, 'q');
  TextFile file;
  ASSERT_TRUE(OpenText(MakeFile("long.txt", longLine + "\r\nnext\r\n"), file, ModeRead));
  ExpectReads(ReadAll(file, true), {{1, longLine.substr(0, 255)}, {1, "next"}, {2, "next"}});
  EXPECT_EQ(file.LineCount(), 2);
}

// Lines handed out where they stand are those that NextLine copies, across the reader's blocks
// and with every kind of line end; every byte they say may be read is read here (which a
// sanitizer build holds to the reader's own memory), and a line in the block lets 64 more be
// read, whole words for a reader of words.
TEST_F(TextFileTest, LinesInPlaceAreTheLinesNextLineReadsWithTheirReadableBytes) {
  std::mt19937 random(7);
  std::string bytes;
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 4000; ++i) {
    const std::size_t length = random() % 300;
    std::string line(length, static_cast<char>('a' + i % 26));
    if (i % 17 == 0) line.insert(0, ";");
    bytes += line + ends[random() % 3];
  }
  const std::string path = MakeFile("many.txt", bytes);
  TextFile copied;
  TextFile inPlace;
  ASSERT_TRUE(OpenText(path, copied, ModeRead));
  ASSERT_TRUE(OpenText(path, inPlace, ModeRead));
  Text line;
  LineInPlace place;
  unsigned sum = 0;
  std::size_t wholeWords = 0;
  for (;;) {
    const LineRead expected = NextLine(copied, line, Comments::Skipped);
    const LineRead got = NextLineInPlace(inPlace, place, Comments::Skipped);
    ASSERT_EQ(got, expected);
    if (got == LineRead::End) break;
    ASSERT_EQ(place.chars, line.View()) << "line " << copied.LineCount();
    ASSERT_GE(place.readable, place.chars.size());
    for (std::size_t i = 0; i < place.readable; ++i)
      sum += static_cast<unsigned char>(place.chars.data()[i]);
    if (place.readable > place.chars.size()) {
      EXPECT_GE(place.readable, place.chars.size() + 64);
      ++wholeWords;
    }
  }
  EXPECT_EQ(inPlace.LineCount(), copied.LineCount());
  EXPECT_GT(wholeWords, 3000u) << "most lines lie whole in a block";
  EXPECT_NE(sum, 0u);
}

TEST_F(TextFileTest, CopiedLinesArriveWholeInPiecesOfBoundedSize) {
  // Lines well beyond a read block: they must come whole, in order, and never in one piece
  // larger than a block.
  const std::string longLine(300, 'L');
  const std::string hugeLine(700 * 1024, 'H');
  struct Pieces {
    std::vector<std::string> lines{std::string()};
    std::size_t largest = 0;
  } pieces;
  const platform::LinePieceSink sink{
      &pieces,
      [](void* context, std::string_view bytes) {
        Pieces& p = *static_cast<Pieces*>(context);
        p.lines.back().append(bytes);
        p.largest = std::max(p.largest, bytes.size());
      },
      [](void* context) { static_cast<Pieces*>(context)->lines.emplace_back(); }};
  TextFile file;
  file.CopyLinesTo(&sink);
  ASSERT_TRUE(
      OpenText(MakeFile("obs.txt", ";c\r\n" + longLine + "\r\n\r\n" + hugeLine + "\nend\x1a junk"),
               file, ModeRead));
  ExpectReads(ReadAll(file, true), {{1, longLine.substr(0, 255)},
                                    {0, ""},
                                    {1, hugeLine.substr(0, 255)},
                                    {1, "end"},
                                    {2, "end"}});
  EXPECT_EQ(pieces.lines,
            (std::vector<std::string>{";c", longLine, "", hugeLine, "end", std::string()}));
  EXPECT_LE(pieces.largest, 256u * 1024u);
}

TEST_F(TextFileTest, FailedOpenShowsOneLineAfterClearingTheWindow) {
  const std::string missing = PathOf("X.CFG");
  const std::string inMissingDir = PathOf("nodir") + "\\x.log";
  const struct {
    std::string name;
    std::uint8_t mode;
    std::string failure;
  } cases[] = {
      {missing, ModeRead, "File Not Found"},
      {"", ModeRead, "Input file name must be specified"},
      {PathOf(""), ModeRead, "File Access Denied"},  // a directory
      {inMissingDir, ModeRead, "Not Such Directory"},
      {inMissingDir, ModeRewrite, "Not Such Directory"},
      {inMissingDir, ModeAppend, "Not Such Directory"},
      {PathOf(""), ModeRewrite, "File Access Denied"},
      {PathOf(""), ModeAppend, "File Access Denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" mode " + std::to_string(c.mode));
    TextFile file;
    EXPECT_FALSE(OpenText(c.name, file, c.mode));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.LineCount(), 0);
    EXPECT_EQ(platform::console::TakeCaptured(),
              "RUXA report: Cannot open file  " + c.name + " : " + c.failure + "\n");
  }
  // The exact line for the empty name: three blanks before the colon.
  TextFile file;
  EXPECT_FALSE(OpenText("", file, ModeRead));
  EXPECT_EQ(platform::console::TakeCaptured(),
            "RUXA report: Cannot open file   : Input file name must be specified\n");
}

TEST_F(TextFileTest, ReopenReadsAnotherNameFromItsStart) {
  const std::string first = MakeFile("a.kvb", "a1\r\na2\r\n");
  const std::string second = MakeFile("a.kvx", "x1\r\nx2\r\n");
  TextFile file;
  ASSERT_TRUE(OpenText(first, file, ModeRead));
  Text line;
  EXPECT_EQ(NextLine(file, line, Comments::Skipped), LineRead::Content);
  file.Close();
  EXPECT_EQ(file.ReopenForReading(second, {}), 0);
  EXPECT_EQ(file.Name(), second);
  ExpectReads(ReadAll(file, true), {{1, "x1"}, {1, "x2"}, {2, "x2"}});
  EXPECT_EQ(file.LineCount(), 2);
  file.Close();
  EXPECT_EQ(file.ReopenForReading(PathOf("gone"), {}), 2);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(TextFileTest, DiscardClosesWithoutReporting) {
#ifdef _WIN32
  GTEST_SKIP() << "a device that fails every write (/dev/full) is the POSIX host's: the Windows "
                  "host refuses every device but NUL";
#endif
  TextFile file;
  ASSERT_TRUE(OpenText("/dev/full", file, ModeRewrite));
  file.WriteLine("buffered, never stored");
  file.Discard();
  EXPECT_FALSE(file.IsOpen());
  TextFile input;
  ASSERT_TRUE(OpenText(MakeFile("in.txt", "x\r\n"), input, ModeRead));
  input.Discard();
  EXPECT_FALSE(input.IsOpen());
  input.Discard();
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(TextFileTest, EachFileCountsItsOwnLinesFromItsLastOpen) {
  const std::string input = MakeFile("in.txt", "1\r\n2\r\n3\r\n");
  TextFile in;
  ASSERT_TRUE(OpenText(input, in, ModeRead));
  Text line;
  NextLine(in, line, Comments::Skipped);
  NextLine(in, line, Comments::Skipped);
  EXPECT_EQ(in.LineCount(), 2);
  // Opening another file leaves the count of this one as it is.
  TextFile other;
  ASSERT_TRUE(OpenText(input, other, ModeRead));
  NextLine(other, line, Comments::Skipped);
  EXPECT_EQ(other.LineCount(), 1);
  NextLine(in, line, Comments::Skipped);
  EXPECT_EQ(in.LineCount(), 3);
  // Opening it again restarts its count.
  ASSERT_TRUE(OpenText(input, in, ModeRead));
  EXPECT_EQ(in.LineCount(), 0);
  EXPECT_EQ(in.ReopenForReading(input, {}), 0);
  NextLine(in, line, Comments::Skipped);
  EXPECT_EQ(in.LineCount(), 1);
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(TextFileTest, RewriteEmptiesAndAppendAddsOrCreates) {
  const std::string path = MakeFile("log.txt", "old content\r\n");
  {
    TextFile file;
    ASSERT_TRUE(OpenText(path, file, ModeRewrite));
    EXPECT_EQ(file.Name(), path);
    file.WriteLine("first");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadFile(path), "first\r\n");
  {
    TextFile file;
    ASSERT_TRUE(OpenText(path, file, ModeAppend));
    file.Write("se");
    file.WriteLine("cond");
    file.WriteLine();
    file.Close();
  }
  EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n\r\n");

  const std::string created = PathOf("new.log");
  {
    TextFile file;
    ASSERT_TRUE(OpenText(created, file, ModeAppend));
    file.WriteLine("made");
    file.Close();
  }
  EXPECT_EQ(ReadFile(created), "made\r\n");
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(TextFileTest, OtherModesOpenNothing) {
  TextFile file;
  EXPECT_TRUE(OpenText(PathOf("none"), file, 0));
  EXPECT_TRUE(OpenText(PathOf("none"), file, 4));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(fs::exists(dir_ / "none"));
  EXPECT_TRUE(OpenText("odd", file, 7));
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(TextFileTest, IoErrorTextNamesTheOutcome) {
  const struct {
    int code;
    const char* text;
  } named[] = {{0, ""},
               {2, "File Not Found"},
               {3, "Not Such Directory"},
               {5, "File Access Denied"},
               {6, "Invalid File Operation"},
               {8, "Not Enough Memory"},
               {11, "Error In Format"},
               {18, "Not Enough Files"}};
  for (int code = 0; code <= 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    std::string expected = "Not Recognized Error";
    for (const auto& n : named) {
      if (n.code == code) expected = n.text;
    }
    EXPECT_EQ(IoErrorText(static_cast<platform::DosError>(code)), expected);
  }
}

TEST_F(TextFileTest, FailedReadEndsTheRunWithTheIoCode) {
  // Reading a process's own memory at offset 0 fails: a read error the disk cannot give.
  const std::string name = "/proc/self/mem";
  TextFile file;
  ASSERT_TRUE(OpenText(name, file, ModeRead));
  Text line;
  try {
    NextLine(file, line, Comments::Skipped);
    FAIL() << "a failed read must end the run";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 100);
  }
  const std::string shown = platform::console::TakeCaptured();
  EXPECT_NE(shown.find("Runtime error 100"), std::string::npos) << shown;
  EXPECT_NE(shown.find(name), std::string::npos) << shown;
}

TEST_F(TextFileTest, FailedWriteEndsTheRunWithTheIoCode) {
#ifdef _WIN32
  GTEST_SKIP() << "a device that fails every write (/dev/full) is the POSIX host's: the Windows "
                  "host refuses every device but NUL";
#endif
  TextFile file;
  ASSERT_TRUE(OpenText("/dev/full", file, ModeRewrite));
  try {
    // Writes are buffered: the failure shows at the latest when the file is closed.
    for (int i = 0; i < 100000; ++i) file.WriteLine("a line that cannot be stored");
    file.Close();
    FAIL() << "a failed write must end the run";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 101);
  }
  EXPECT_NE(platform::console::TakeCaptured().find("Runtime error 101"), std::string::npos);
}

TEST_F(TextFileTest, UsingAFileThatIsNotOpenEndsTheRun) {
  TextFile file;
  Text line;
  EXPECT_THROW(NextLine(file, line, Comments::Skipped), platform::RunEnd);
  EXPECT_THROW(file.WriteLine("x"), platform::RunEnd);
  file.Close();  // nothing to close
}

}  // namespace
}  // namespace text
