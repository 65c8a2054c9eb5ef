#include "checker/area_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/fields.h"

namespace checker {
namespace {

using Faults = std::vector<std::string>;
using Outcome = AreaFileOutcome;
using What = areas::FoundFile::What;

// "<message>" per finding, " <field>" after it when it names one.
Faults CheckedAgainst(const std::string& line, const Outcome& outcome, std::uint16_t version = 10) {
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const text::FieldSplit split =
      text::SplitFields(text::Text(line), text::LetterCase::Upper, rules);
  RecordContext context;
  context.writerVersion = version;
  Faults faults;
  AreaFindingTexts texts;
  for (const Finding& finding : CheckAreaFile(split, outcome, context, texts)) {
    std::string fault = finding.message;
    if (finding.field > 0)
      fault.append(" <").append(split.Fields(finding.field).View()).append(">");
    faults.push_back(fault);
  }
  return faults;
}

Outcome Read(std::uint64_t size, std::uint32_t crc, platform::DosError error = platform::DosOk) {
  Outcome outcome;
  outcome.area = Outcome::Area::Files;
  outcome.tag = "News";
  outcome.directory = "/srv/files/news";
  outcome.file = What::Regular;
  outcome.facts = {error, size, crc};
  return outcome;
}

Outcome Of(Outcome::Area area, bool first, What file = What::Missing) {
  Outcome outcome;
  outcome.area = area;
  outcome.firstInBase = first;
  outcome.tag = "News";
  outcome.directory = "/srv/files/news";
  outcome.file = file;
  return outcome;
}

Outcome Changed(Outcome outcome) {
  outcome.facts.changed = true;
  return outcome;
}

const std::string RefusedNews = RefusedDirectoryMessage("/srv/news");

Outcome Refused(bool first) {
  Outcome outcome = Of(Outcome::Area::DirectoryRefused, first);
  outcome.refusedMessage = RefusedNews.c_str();
  return outcome;
}

const std::string Line = "NEWS file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0a1b2c3d";

TEST(CheckAreaFile, GivesTheFaultsOfTheFileAgainstItsArea) {
  const struct {
    const char* name;
    std::string line;
    Outcome outcome;
    std::uint16_t version;
    Faults faults;
  } cases[] = {
      {"all well", Line, Read(1024, 0x0A1B2C3D), 10, {}},
      {"the size", Line, Read(1023, 0x0A1B2C3D), 10, {"File size differs, 1023 on disk <1024>"}},
      {"the CRC",
       Line,
       Read(1024, 0x0A1B2C3C),
       10,
       {"File CRC differs, 0A1B2C3C on disk <0A1B2C3D>"}},
      {"both",
       Line,
       Read(1, 0xFFFFFFFF),
       10,
       {"File size differs, 1 on disk <1024>", "File CRC differs, FFFFFFFF on disk <0A1B2C3D>"}},
      {"a CRC of fewer digits against one with them all",
       "A f \"d\" 1 2:3/4 2:3/4 00ab",
       Read(1, 0x2B),
       10,
       {"File CRC differs, 0000002B on disk <00AB>"}},
      {"a CRC of fewer digits, as a number", "A f \"d\" 1 2:3/4 2:3/4 00ab", Read(1, 0xAB), 10, {}},
      {"a size the writer did not know", "A f \"d\" -1 2:3/4 2:3/4 1", Read(7, 1), 10, {}},
      {"the other unknown size", "A f \"d\" -2 2:3/4 2:3/4 1", Read(7, 1), 10, {}},
      {"a size that is no number", "A f \"d\" 12K 2:3/4 2:3/4 1", Read(7, 1), 10, {}},
      {"a size in hexadecimal", "A f \"d\" $400 2:3/4 2:3/4 1", Read(1024, 1), 10, {}},
      {"no CRC before writer version 5", Line, Read(1024, 1), 4, {}},
      {"an invalid CRC is not compared", "A f \"d\" 1 2:3/4 2:3/4 XYZ", Read(1, 0), 10, {}},
      {"no CRC at all", "A f \"d\" 1 2:3/4 2:3/4", Read(1, 0), 10, {}},
      {"a file that cannot be read",
       Line,
       Read(0, 0, platform::DosAccessDenied),
       10,
       {"Can't read file: File Access Denied <FILE.ZIP>"}},
      {"a failed read",
       Line,
       Read(0, 0, platform::DosReadFault),
       10,
       {"Can't read file: Not Recognized Error <FILE.ZIP>"}},
      {"no such file",
       Line,
       Of(Outcome::Area::Files, false, What::Missing),
       10,
       {"File not found in area News, in /srv/files/news <FILE.ZIP>"}},
      {"no plain file",
       Line,
       Of(Outcome::Area::Files, false, What::NotRegular),
       10,
       {"Can't read file: File Access Denied <FILE.ZIP>"}},
      {"an area not configured, first",
       Line,
       Of(Outcome::Area::NotConfigured, true),
       10,
       {"Area not configured"}},
      {"an area not configured, again", Line, Of(Outcome::Area::NotConfigured, false), 10, {}},
      {"a missing directory, first",
       Line,
       Of(Outcome::Area::DirectoryMissing, true),
       10,
       {"Area directory not found: /srv/files/news"}},
      {"a missing directory, again", Line, Of(Outcome::Area::DirectoryMissing, false), 10, {}},
      {"a passthrough area", Line, Of(Outcome::Area::Passthrough, true), 10, {}},
      {"a file that changed while read, its size and CRC not compared",
       Line,
       Changed(Read(1, 2)),
       10,
       {"File changed while read <FILE.ZIP>"}},
      {"a name the directory would not show",
       Line,
       Of(Outcome::Area::Files, false, What::Refused),
       10,
       {"Can't read file: File Access Denied <FILE.ZIP>"}},
      {"a refused directory, first",
       Line,
       Refused(true),
       10,
       {"Can't read area directory /srv/news: File Access Denied"}},
      {"a refused directory, again", Line, Refused(false), 10, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckedAgainst(c.line, c.outcome, c.version), c.faults) << c.name;
  }
}

TEST(UnrecordedFileEntry, HasNoLineNumberFieldOrLine) {
  EXPECT_EQ(UnrecordedFileEntry("/srv/files/news/x.zip"),
            "File not in any base  #File: /srv/files/news/x.zip\r\n\r\n");
  EXPECT_EQ(UnrecordedFilesLine(1), "1 file in the areas is in no base; see vettrix.log");
  EXPECT_EQ(UnrecordedFilesLine(3), "3 files in the areas are in no base; see vettrix.log");
  EXPECT_EQ(UnreadableDirectoryEntry("/srv/files/news", platform::DosAccessDenied),
            "Can't read area directory: File Access Denied  #File: /srv/files/news\r\n\r\n");
}

}  // namespace
}  // namespace checker
