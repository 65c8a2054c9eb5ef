// vettrix --files: the bases checked against the file areas of a FidoNet configuration, in a
// small area tree made by each test. The CRCs expected are computed here, bit by bit, not by
// the program's library.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/crc32_reference.h"
#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

std::uint32_t Crc32(std::string_view bytes) { return areas::fixture::BitwiseCrc32(bytes); }

std::string Hex(std::uint32_t value) {
  // Eight digits and the closing null. Small values are padded: 0x55 gives 00000055.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, which a plain char can hold, so the
  // character goes through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const std::string Session = "------ 20-04-2026 10:15:00 XX10";
const std::string NewsText = "the news of the week";
const std::string ToolText = "a tool, version 2";

// A file line of tag for name, of size and crc as given.
std::string FileLine(const std::string& tag, const std::string& name, std::size_t size,
                     std::uint32_t crc) {
  // The description and both addresses are fixed and valid, so a line made here can be at fault
  // just in what the caller passes: tag, name, size or CRC.
  return tag + " " + name + " \"A file\" " + std::to_string(size) + " 2:345/6 2:345/7 " + Hex(crc);
}

// One entry of the check log.
std::string Entry(const std::string& message, const std::string& base, int line,
                  const std::string& field, const std::string& text) {
  std::string entry = message + "  #File: " + base + "  #Line: " + std::to_string(line);
  // An entry about the area as a whole, such as "Area not configured", names no field, and the
  // part is left out rather than shown empty.
  if (!field.empty()) entry += "  #Parametr: <" + field + ">";
  // The blank line that ends an entry is included, so entries joined with + can be compared with
  // the whole log.
  return entry + "\r\n    Line: \"" + text + "\"\r\n\r\n";
}

// The area tree: news (a variable's path, in an included file), tools (behind an if on
// [module]), a passthrough area, an area whose directory is missing; a backticked line.
class AreasTest : public ::testing::Test {
 protected:
  // The directories for GONE and for the else branch of TOOLS are left out on purpose: GONE has to
  // be reported as missing, and a wrong choice of branch would make the recorded tool.zip
  // impossible to find.
  void SetUp() override {
    std::filesystem::create_directories(dir / "bases");
    std::filesystem::create_directories(dir / "fido/files/news");
    std::filesystem::create_directories(dir / "fido/files/tools");
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    WriteFile(dir / "fido/files/news/News.txt", NewsText);
    WriteFile(dir / "fido/files/tools/tool.zip", ToolText);
    // FILES is set ahead of the include because the included file uses it in its path.
    WriteFile(dir / "fido/config",
              "# the tosser's own lines are passed over\n"
              "Address 2:345/6\n"
              "set FILES=fido/files\n"
              "include areas.inc\n"
              "if [module]==htick\n"
              "  FileArea TOOLS [FILES]/tools 2:345/1 -p 30\n"
              "else\n"
              "  FileArea TOOLS [FILES]/elsewhere\n"
              "endif\n"
              "FileArea PASS passthrough\n"
              "FileArea GONE [FILES]/gone\n"
              "FileArea LATER `cat /etc/later`\n");
    // The backslash carries the area line on to the next line, so this also covers a path that is
    // split from its tag.
    WriteFile(dir / "fido/areas.inc", "FileArea news \\\n  [FILES]/news\n");
  }

  // The program runs inside the tree, so relative paths such as fido/config, and the vettrix.log
  // it writes, belong to this test alone. Environment entries have the form NAME=value.
  RunResult Vettrix(const Lines& args, const std::vector<std::string>& environment = {}) {
    return e2e::Run(e2e::VettrixPath(), args,
                    {.workingDirectory = dir.path(), .environment = environment});
  }

  TempDir dir;
};

// The 12 is the place of the LATER line in the configuration that SetUp writes. A line added or
// removed above it there changes this text.
const std::string BacktickWarning =
    "vettrix: fido/config:12: a value in backticks is never run: the line is passed over";

TEST_F(AreasTest, AllIsWellGivesNoEntry) {
  WriteFile(dir / "bases/04_2026.kvb",
            Crlf({Session, FileLine("NEWS", "News.txt", NewsText.size(), Crc32(NewsText)),
                  // The tag in another case, the name in another case, a passthrough area.
                  FileLine("Tools", "TOOL.ZIP", ToolText.size(), Crc32(ToolText)),
                  FileLine("PASS", "other.zip", 5, 0x1234)}));
  // With --strict a fault would give exit code 10, so the 0 expected here says something about the
  // files. Without it a logged fault still ends in 0.
  const RunResult run = Vettrix({"/A", "--files", "--areas=fido/config", "--strict"});
  EXPECT_EQ(run.exitCode, 0) << run.output << e2e::ReadFile(dir / "vettrix.log");
  EXPECT_NE(run.output.find(BacktickWarning + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Errors : 0 "), std::string::npos) << run.output;
  // Off a terminal the reading of the files draws nothing.
  EXPECT_EQ(run.output.find("Area files read"), std::string::npos) << run.output;
  // The backtick warning goes to the console alone and does not create a check log.
  EXPECT_FALSE(e2e::Exists(dir / "vettrix.log"));
}

TEST_F(AreasTest, EachFaultOfARecordedFileIsAnEntryAfterTheLinesOwn) {
  const std::string wrongSize = FileLine("NEWS", "News.txt", NewsText.size() + 1, Crc32(NewsText));
  const std::string wrongCrc = FileLine("news", "news.TXT", NewsText.size(), Crc32(NewsText) ^ 1);
  const std::string missing = FileLine("NEWS", "gone.zip", 5, 0x55);
  const std::string unknown1 = FileLine("NOPE", "a.zip", 5, 0x55);
  const std::string unknown2 = FileLine("nope", "b.zip", 5, 0x55);
  const std::string noDirectory1 = FileLine("GONE", "a.zip", 5, 0x55);
  const std::string noDirectory2 = FileLine("GONE", "b.zip", 5, 0x55);
  // Its own fault first (an address), then the area's.
  const std::string both = "TOOLS tool.zip \"A file\" 99 2:345 2:345/7 " + Hex(Crc32(ToolText));
  // A size the writer did not know is not compared.
  const std::string sizeUnknown =
      "TOOLS tool.zip \"A file\" -1 2:345/6 2:345/7 " + Hex(Crc32(ToolText));
  WriteFile(dir / "bases/04_2026.kvb",
            Crlf({Session, wrongSize, wrongCrc, missing, unknown1, unknown2, noDirectory1,
                  noDirectory2, both, sizeUnknown}));
  WriteFile(dir / "bases/05_2026.kvb", Crlf({Session, unknown1}));
  const RunResult run = Vettrix({"/A", "--files", "--strict"}, {"FIDOCONFIG=fido/config"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  const std::string first = "BASES\\04_2026.kvb";
  const std::string second = "BASES\\05_2026.kvb";
  EXPECT_EQ(
      ReadFile(dir / "vettrix.log"),
      // The message says what is on disk, the field what the line records.
      Entry("File size differs, " + std::to_string(NewsText.size()) + " on disk", first, 2,
            std::to_string(NewsText.size() + 1), wrongSize) +
          Entry("File CRC differs, " + Upper(Hex(Crc32(NewsText))) + " on disk", first, 3,
                Upper(Hex(Crc32(NewsText) ^ 1)), wrongCrc) +
          // The area and its directory as the configuration gives them.
          Entry("File not found in area news, in fido/files/news", first, 4, "GONE.ZIP", missing) +
          Entry("Area not configured", first, 5, "", unknown1) +
          Entry("Area directory not found: fido/files/gone", first, 7, "", noDirectory1) +
          Entry("Invalid Origin Address", first, 9, "2:345", both) +
          Entry("File size differs, " + std::to_string(ToolText.size()) + " on disk", first, 9,
                "99", both) +
          Entry("Area not configured", second, 2, "", unknown1));
  EXPECT_NE(run.output.find("Errors : 7 "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Errors : 1 "), std::string::npos) << run.output;
}

TEST_F(AreasTest, TheSweepNamesEveryPlainFileThatNoBaseRecords) {
  // Of what is added to the news directory, this is the one file the sweep should report. The dot
  // file, FILES.BBS and the subdirectory with its content are each there to be passed over.
  WriteFile(dir / "fido/files/news/extra.zip", "not recorded");
  WriteFile(dir / "fido/files/news/.hidden", "left out");
  WriteFile(dir / "fido/files/news/FILES.BBS", "the tosser's list");
  std::filesystem::create_directories(dir / "fido/files/news/sub");
  WriteFile(dir / "fido/files/news/sub/deep.zip", "not entered");
  // tools is named by no base: its files are not looked at.
  WriteFile(dir / "bases/04_2026.kvb",
            Crlf({Session, FileLine("NEWS", "News.txt", NewsText.size(), Crc32(NewsText))}));
  const RunResult run = Vettrix({"/A", "--files", "--areas=fido/config", "--strict"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  // A sweep entry has no base, line or field to name, so it is written out here instead of built
  // with Entry.
  EXPECT_EQ(ReadFile(dir / "vettrix.log"),
            "File not in any base  #File: fido/files/news/extra.zip\r\n\r\n");
  // In no base's totals.
  EXPECT_NE(run.output.find("Errors : 0 "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n1 file in the areas is in no base; see vettrix.log\n"),
            std::string::npos)
      << run.output;
  // Read only: the areas are as they were.
  EXPECT_EQ(e2e::ListDirectory(dir / "fido/files/news"),
            (Lines{".hidden", "FILES.BBS", "News.txt", "extra.zip", "sub"}));
}

// The extra file is the kind that a run with /A reports. Without --strict the exit code would be 0
// either way, so it is the absence of a log that shows no sweep took place.
TEST_F(AreasTest, ANamedBaseIsCheckedButNotSwept) {
  WriteFile(dir / "fido/files/news/extra.zip", "not recorded");
  WriteFile(dir / "bases/04_2026.kvb",
            Crlf({Session, FileLine("NEWS", "News.txt", NewsText.size(), Crc32(NewsText))}));
  const RunResult run = Vettrix({"bases/04_2026.kvb", "--files", "--areas=fido/config"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(e2e::Exists(dir / "vettrix.log"));
}

TEST_F(AreasTest, AFileThatCannotBeReadIsAnEntryWithItsReason) {
  // Root reads any file: a directory in the file's place is what no one can read as a file.
  std::filesystem::create_directories(dir / "fido/files/news/Dir.zip");
  const std::string line = FileLine("NEWS", "Dir.zip", 5, 0x55);
  // News.txt is recorded as well, since the sweep would otherwise add an entry for it and the log
  // would not match.
  WriteFile(dir / "bases/04_2026.kvb",
            Crlf({Session, FileLine("NEWS", "News.txt", NewsText.size(), Crc32(NewsText)), line}));
  const RunResult run = Vettrix({"/A", "--files", "--areas=fido/config"});
  // The entry is logged, yet the exit code stays 0 because --strict is not given.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // A directory is no file of the area: the sweep passes over it.
  EXPECT_EQ(ReadFile(dir / "vettrix.log"),
            Entry("Can't read file: File Access Denied", "BASES\\04_2026.kvb", 3, "DIR.ZIP", line));
}

TEST_F(AreasTest, AConfigurationThatCannotBeReadEndsTheRunBeforeAnyCheck) {
  // The unknown area would be logged as soon as this base was checked against a configuration, so
  // a missing log shows that the run ended earlier.
  WriteFile(dir / "bases/04_2026.kvb", Crlf({Session, FileLine("NOPE", "a.zip", 5, 0x55)}));
  WriteFile(dir / "fido/broken", "FileArea A a\nif 1\nFileArea B\n");
  WriteFile(dir / "fido/loop", "include loop\n");
  const struct {
    Lines args;
    std::vector<std::string> environment;
    std::string line;
  } cases[] = {
      {{"/A", "--files"},
       {},
       "vettrix: --files needs the file areas: give --areas=FILE or set FIDOCONFIG"},
      {{"/A", "--files", "--areas=fido/none"},
       {},
       "vettrix: fido/none: cannot read it: File Not Found"},
      {{"/A", "--files"},
       {"FIDOCONFIG=fido/broken"},
       "vettrix: fido/broken:3: FileArea needs an area tag and a path"},
      // --areas goes before FIDOCONFIG.
      {{"/A", "--files", "--areas=fido/loop"},
       {"FIDOCONFIG=fido/config"},
       "vettrix: fido/loop:1: include fido/loop: included again from within itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = Vettrix(c.args, c.environment);
    // A configuration failure gives 64 even without --strict, which sets it apart from the 10 of
    // faults found in the bases.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.output.find(c.line + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Checking base"), std::string::npos) << run.output;
    EXPECT_FALSE(e2e::Exists(dir / "vettrix.log"));
  }
}

TEST_F(AreasTest, WithoutFilesTheConfigurationIsNeverRead) {
  WriteFile(dir / "bases/04_2026.kvb", Crlf({Session, FileLine("NOPE", "a.zip", 5, 0x55)}));
  const RunResult plain = Vettrix({"/A"});
  // (--areas alone is refused: it would do nothing.)
  const RunResult broken = Vettrix({"/A"}, {"FIDOCONFIG=fido/none"});
  EXPECT_EQ(broken.exitCode, 0);
  EXPECT_EQ(broken.output, plain.output);
  EXPECT_FALSE(e2e::Exists(dir / "vettrix.log"));
}

}  // namespace
