#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"

namespace platform {
namespace {

using fixture::ReadFile;
using fixture::RunInChild;
using fixture::TempDir;
using fixture::WriteFile;

constexpr std::size_t kWhole = SIZE_MAX;

// Every line of the file at path, read with keep, until End; a failure shows as "<failed N>".
std::vector<std::string> ReadLines(const std::string& path, std::size_t keep = 255) {
  TextReader reader;
  std::vector<std::string> lines;
  int opened = reader.Open(path);
  if (opened != 0) return {"<open " + std::to_string(opened) + ">"};
  std::string line;
  TextReader::Status status;
  while ((status = reader.ReadLine(line, keep)) == TextReader::Status::Line) {
    lines.push_back(line);
  }
  if (status == TextReader::Status::Failed) {
    lines.push_back("<failed " + std::to_string(reader.error()) + ">");
  }
  EXPECT_EQ(reader.ReadLine(line, keep), status);  // the end stays the end
  EXPECT_EQ(reader.Close(), 0);
  return lines;
}

using Lines = std::vector<std::string>;
using namespace std::string_literals;

TEST(TextReader, EndsLinesAtCrCrLfAndLfAndTheFileAtCtrlZ) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},  // mixed, the last without a line end
      {"last", {"last"}},
      {"\r\n\r\n", {"", ""}},
      {"\n\r", {"", ""}},  // LF then CR: two line ends
      {"\r\r\n", {"", ""}},
      {"ab\x1a"
       "cd\r\nef",
       {"ab"}},  // Ctrl-Z mid-line: the text before it is the last line
      {"\x1a"
       "abc\r\n",
       {}},
      {"a\r\n\x1a\r\nb", {"a"}},
      {"a\r\x1a\nb", {"a"}},
      {"tab\there\x01\x1b\x7f\xff\x00z"s, {"tab\there\x01\x1b\x7f\xff\x00z"s}},  // other controls
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteFile(dir / "f.txt", c.bytes);
    EXPECT_EQ(ReadLines(dir / "f.txt"), c.lines);
  }
}

TEST(TextReader, FindsLineEndsAtEveryOffset) {
  // Lines of every length from 0 to 40 with the three kinds of line end in turn, so that a
  // line end falls on every position of a machine word.
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string bytes;
  Lines expected;
  for (int length = 0; length <= 40; ++length) {
    std::string line;
    for (int i = 0; i < length; ++i) line += static_cast<char>(i % 3 == 0 ? '\t' : 'a' + i % 26);
    bytes += line + ends[length % 3];
    expected.push_back(line);
  }
  TempDir dir;
  WriteFile(dir / "f.txt", bytes);
  EXPECT_EQ(ReadLines(dir / "f.txt"), expected);
}

TEST(TextReader, KeepsTheFirstBytesOfALongLineAndSkipsTheRest) {
  struct Case {
    std::size_t keep;
    Lines lines;
  } cases[] = {
      {255, {std::string(255, 'x'), "next"}},
      {0, {"", ""}},
      {kWhole, {std::string(300, 'x'), "next"}},
  };
  TempDir dir;
  WriteFile(dir / "f.txt", std::string(300, 'x') + "\r\nnext\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    EXPECT_EQ(ReadLines(dir / "f.txt", c.keep), c.lines);
  }
}

TEST(TextReader, ReadsAMegabyteLineWhole) {
  std::string big;
  for (int i = 0; i < 1'000'000; ++i) big += static_cast<char>('a' + i % 26);
  TempDir dir;
  WriteFile(dir / "f.txt", big + "\r\nz");
  EXPECT_EQ(ReadLines(dir / "f.txt", kWhole), (Lines{big, "z"}));
}

TEST(TextReader, JoinsACrLfSplitAcrossReadBlocks) {
  // A CR as the last byte of the first block, whatever its size (a power of two from 64 KiB).
  for (std::size_t block : {64 * 1024, 128 * 1024, 256 * 1024, 512 * 1024}) {
    SCOPED_TRACE(block);
    std::string first(block - 1, 'x');
    struct Case {
      std::string tail;
      Lines lines;
    } cases[] = {
        {"\r\ny\r\n", {first, "y"}},   {"\ry", {first, "y"}},
        {"\r\r\ny", {first, "", "y"}}, {"\r", {first}},
        {"\r\x1ay", {first}},          {"y\x1a", {first + "y"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.tail));
      WriteFile(dir / "f.txt", first + c.tail);
      Lines lines = ReadLines(dir / "f.txt", kWhole);
      EXPECT_EQ(lines, c.lines);
    }
  }
}

TEST(TextReader, ReportsAFailedOpenAsADosNumber) {
  TempDir dir;
  WriteFile(dir / "file.txt", "line\r\n");
  std::filesystem::create_directory(dir / "Sub");
  struct Case {
    const char* name;
    Lines lines;
  } cases[] = {
      {"FILE.TXT", {"line"}},
      {"missing.txt", {"<open 2>"}},
      {"nodir\\file.txt", {"<open 3>"}},
      {"file.txt\\x", {"<open 3>"}},
      {"sub", {"<open 5>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadLines(dir.path() + "\\" + c.name), c.lines);
  }
}

TEST(TextReader, ReportsAFailedReadAs100) {
  // Reading this process's memory from address 0 fails with EIO.
  TextReader reader;
  if (reader.Open("/proc/self/mem") != 0) GTEST_SKIP() << "no /proc/self/mem";
  std::string line;
  EXPECT_EQ(reader.ReadLine(line, 255), TextReader::Status::Failed);
  EXPECT_EQ(reader.error(), 100);
  EXPECT_EQ(reader.ReadLine(line, 255), TextReader::Status::Failed);
}

TEST(TextReader, MovesWithItsPlaceInTheFile) {
  TempDir dir;
  WriteFile(dir / "f.txt", "one\r\ntwo\r\n");
  TextReader first;
  ASSERT_EQ(first.Open(dir / "f.txt"), 0);
  std::string line;
  ASSERT_EQ(first.ReadLine(line, 255), TextReader::Status::Line);
  TextReader second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_EQ(second.ReadLine(line, 255), TextReader::Status::Line);
  EXPECT_EQ(line, "two");
  TextReader third;
  third = std::move(second);
  EXPECT_EQ(third.ReadLine(line, 255), TextReader::Status::End);
}

TEST(TextReader, ReadsAFileOfManyBlocksWholeAndInOrder) {
  // Every line comes once and in order, across every block boundary, and a reader moved
  // half-way goes on where it stood.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 3'000'000; ++i) {
    std::string line =
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    expected.push_back(line);
    bytes += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  TempDir dir;
  WriteFile(dir / "big.txt", bytes);
  TextReader first;
  ASSERT_EQ(first.Open(dir / "big.txt"), 0);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < expected.size() / 2 &&
         first.ReadLine(line, 255) == TextReader::Status::Line) {
    lines.push_back(line);
  }
  TextReader second(std::move(first));
  while (second.ReadLine(line, 255) == TextReader::Status::Line) lines.push_back(line);
  EXPECT_EQ(second.Close(), 0);
  EXPECT_EQ(lines, expected);
}

TEST(TextWriter, WritesLinesEndedWithCrLf) {
  TempDir dir;
  TextWriter writer;
  ASSERT_EQ(writer.Create(dir / "out.txt"), 0);
  EXPECT_EQ(writer.WriteLine("one"), 0);
  EXPECT_EQ(writer.Write("tw"), 0);
  EXPECT_EQ(writer.WriteLine("o"), 0);
  EXPECT_EQ(writer.WriteLine(""), 0);
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "one\r\ntwo\r\n\r\n");
}

TEST(TextWriter, WritesMoreThanItsBufferHolds) {
  std::string expected;
  TempDir dir;
  TextWriter writer;
  ASSERT_EQ(writer.Create(dir / "out.txt"), 0);
  for (std::size_t size : {10, 70'000, 1, 65'536, 100, 200'000, 3}) {
    std::string chunk(size, static_cast<char>('a' + size % 26));
    ASSERT_EQ(writer.Write(chunk), 0);
    expected += chunk;
  }
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), expected);
}

TEST(TextWriter, CreateReusesAnEntryOfAnotherCaseAndEmptiesIt) {
  TempDir dir;
  WriteFile(dir / "Log.TXT", "old content\r\n");
  TextWriter writer;
  ASSERT_EQ(writer.Create(dir.path() + "\\LOG.txt"), 0);
  ASSERT_EQ(writer.WriteLine("new"), 0);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(fixture::Names(dir.path()), (Lines{"Log.TXT"}));
  EXPECT_EQ(ReadFile(dir / "Log.TXT"), "new\r\n");
}

TEST(TextWriter, AppendsToAnExistingFileOnly) {
  TempDir dir;
  WriteFile(dir / "msh.log", "first\r\n");
  TextWriter writer;
  ASSERT_EQ(writer.Append(dir / "MSH.LOG"), 0);
  ASSERT_EQ(writer.WriteLine("second"), 0);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "msh.log"), "first\r\nsecond\r\n");
  EXPECT_EQ(fixture::Names(dir.path()), (Lines{"msh.log"}));
}

TEST(TextWriter, ReportsAFailedOpenAsADosNumber) {
  TempDir dir;
  WriteFile(dir / "file.txt", "x");
  std::filesystem::create_directory(dir / "Sub");
  struct Case {
    const char* name;
    int create;
    int append;
  } cases[] = {
      {"missing.txt", 0, 2},
      {"nodir\\x.txt", 3, 3},
      {"file.txt\\x", 3, 3},
      {"SUB", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter writer;
    EXPECT_EQ(writer.Append(dir.path() + "\\" + c.name), c.append);
    EXPECT_EQ(writer.Create(dir.path() + "\\" + c.name), c.create);
    EXPECT_EQ(writer.IsOpen(), c.create == 0);
  }
  TextWriter closed;
  EXPECT_EQ(closed.Write("x"), 103);
  EXPECT_EQ(closed.Close(), 103);
}

TEST(TextWriter, ReportsAFullDiskAs101) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir / "full.log");
  TextWriter buffered;
  ASSERT_EQ(buffered.Create(dir / "full.log"), 0);
  EXPECT_EQ(buffered.WriteLine("fits in the buffer"), 0);
  EXPECT_EQ(buffered.Close(), 101);

  TextWriter large;
  ASSERT_EQ(large.Create(dir / "full.log"), 0);
  EXPECT_EQ(large.Write(std::string(100'000, 'x')), 101);
  EXPECT_EQ(large.WriteLine("after the failure"), 101);
  EXPECT_EQ(large.Close(), 101);
}

TEST(TextWriter, ReportsAFileSizeLimitAs101) {
  TempDir dir;
  std::string path = dir / "limited.txt";
  int code = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    TextWriter writer;
    if (writer.Create(path) != 0) return 1;
    for (int i = 0; i < 100; ++i) {
      if (writer.WriteLine(std::string(98, 'x')) != 0) return 2;  // still buffered
    }
    return static_cast<int>(writer.Close());
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace platform
