/*
 * Feeds single lines to CheckFileLine and CheckSessionLine and compares the faults and the context
 * they return. Split cuts a line into fields, the fixture builds the context for the check, and
 * Named turns the findings into strings such as "Invalid File Size <0>". A table row thus states
 * the message, the field it points to and the order of the faults at once. The only state a test
 * changes is options_, which has to be set before the line is checked.
 */
#include "checker/record_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "text/fields.h"

namespace checker {
namespace {

// Fills all eight fields, 0 to 7, and passes every check at the default version 10. The second row
// of the table is the same line with its CRC and dupe sign in small letters.
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";

using Faults = std::vector<std::string>;

// A base file line split as the check splits it.
text::FieldSplit Split(const std::string& line) {
  // Without the quotes an empty description could not be told from a missing one, and the limit of
  // 152 characters counts them.
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  // Upper case is why the expected faults name ABCDEFGHI.ZIP for a file typed in small letters,
  // and why "-$d" passes as a dupe sign.
  return text::SplitFields(text::Text(line), text::LetterCase::Upper, rules);
}

// What the checks found, one "<message>" per finding, followed by " <field>" when it names a
// field of the split.
Faults Named(const Findings& findings, const text::FieldSplit& split) {
  Faults faults;
  for (const Finding& finding : findings) {
    std::string fault = finding.message;
    // Field 0 stands for the whole line and adds nothing. A field missing from the line is empty
    // and shows as "<>", as in "No CRC <>".
    if (finding.field > 0)
      fault.append(" <").append(split.Fields(finding.field).View()).append(">");
    faults.push_back(fault);
  }
  return faults;
}

class RecordChecksTest : public ::testing::Test {
 protected:
  // The clock of the checker's tests stands in December 2024.
  RecordContext Context(std::uint16_t version) const {
    RecordContext context;
    context.writerVersion = version;
    context.options = options_;
    // Set after options_ is copied, since the copy would overwrite it. A date of the wrong length
    // is read as the first of this month.
    context.options.startDate = calendar::StartDate{2024, 12};
    return context;
  }
  // The default of 10 lies above 5, the first version with a CRC, so a case that names no version
  // meets all the checks.
  Faults FileLine(const std::string& line, std::uint16_t version = 10) const {
    const text::FieldSplit split = Split(line);
    return Named(CheckFileLine(split, Context(version)), split);
  }
  SessionVerdict SessionLine(const std::string& line,
                             calendar::DayNumber lastSessionDay = 0) const {
    // 999 is a version that no case expects, so a session check that left it unchanged would be
    // noticed, even for an empty mark.
    RecordContext context = Context(999);
    context.lastSessionDay = lastSessionDay;
    return CheckSessionLine(Split(line), context);
  }
  Faults SessionFaults(const std::string& line, calendar::DayNumber lastSessionDay = 0) const {
    // The line is split twice, once for the check and once for the names. Both splits follow the
    // same rules, so the field numbers agree.
    return Named(SessionLine(line, lastSessionDay).findings, Split(line));
  }

  CheckOptions options_;
};

// The limits are tried on both sides: names of 12 and 13 characters, descriptions of 150 and 151
// letters, which make 152 and 153 with the quotes, and sizes of -2 and -3. The description ""x is
// longer than the bare quotes and so is not null. A size may be hexadecimal, as $400 is.
TEST_F(RecordChecksTest, FileLineChecksFromWriterVersionFive) {
  struct Case {
    std::string line;
    Faults faults;
  } cases[] = {
      {Clean, {}},
      {"XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0a1b2c3d -$d", {}},
      {"XYZ abcdefgh.zip \"d\" 1 2:345/6 2:345/6 1", {}},
      {"XYZ abcdefghi.zip \"d\" 1 2:345/6 2:345/6 1",
       {"Wrong FileName or not DOS FileName used <ABCDEFGHI.ZIP>"}},
      {"XYZ f \"" + std::string(150, 'd') + "\" 1 2:345/6 2:345/6 1", {}},
      {"XYZ f \"" + std::string(151, 'd') + "\" 1 2:345/6 2:345/6 1",
       {"Too long Description <\"" + std::string(151, 'd') + "\">"}},
      {"XYZ f \"\" 1 2:345/6 2:345/6 1", {"Null Description <\"\">"}},
      {"XYZ f \"\"x 1 2:345/6 2:345/6 1", {}},
      {"XYZ f d 0 2:345/6 2:345/6 1", {"Invalid File Size <0>"}},
      {"XYZ f d -3 2:345/6 2:345/6 1", {"Invalid File Size <-3>"}},
      {"XYZ f d 12k 2:345/6 2:345/6 1", {"Invalid File Size <12K>"}},
      {"XYZ f d -1 2:345/6 2:345/6 1", {}},
      {"XYZ f d -2 2:345/6 2:345/6 1", {}},
      {"XYZ f d $400 2:345/6 2:345/6 1", {}},
      {"XYZ f d 1 2:345 2:345/6 1", {"Invalid Origin Address <2:345>"}},
      {"XYZ f d 1 2:345/6 345/6 1", {"Invalid From Address <345/6>"}},
      {"XYZ f d 1 2:345/6 2:345/6", {"No CRC <>"}},
      {"XYZ f d 1 2:345/6 2:345/6 0A1B2C3D4", {"Invalid CRC <0A1B2C3D4>"}},
      {"XYZ f d 1 2:345/6 2:345/6 xyz", {"Invalid CRC <XYZ>"}},
      {"XYZ f d 1 2:345/6 2:345/6 1 -$DD", {"Invalid Dupe sign <-$DD>"}},
      {"XYZ f d 1 2:345/6 2:345/6 1 x", {"Invalid Dupe sign <X>"}},
      {"XYZ file.zip",
       {"Invalid File Size <>", "Invalid Origin Address <>", "Invalid From Address <>",
        "No CRC <>"}},
      // Without quotes the description is one word, and the rest shifts into later fields.
      {"XYZ file.zip Nice file 1024 2:345/6 2:345/6.7 0A1B2C3D",
       {"Invalid File Size <FILE>", "Invalid Origin Address <1024>", "Invalid CRC <2:345/6.7>",
        "Invalid Dupe sign <0A1B2C3D>"}},
      {"XYZ abcdefghi.zip \"\" 0 x y zz! bad",
       {"Wrong FileName or not DOS FileName used <ABCDEFGHI.ZIP>", "Null Description <\"\">",
        "Invalid File Size <0>", "Invalid Origin Address <X>", "Invalid From Address <Y>",
        "Invalid CRC <ZZ!>", "Invalid Dupe sign <BAD>"}},
  };
  // The last row gives seven faults, the most that one line can have: a description cannot be both
  // null and too long.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FileLine(c.line), c.faults);
  }
}

// Versions 4 and 5 stand on the two sides of the limit: below it even "xyz bad" in the last two
// fields goes unreported. With quietNoCrc a missing CRC and a bad dupe sign pass, but a CRC that
// is present and malformed is still a fault.
TEST_F(RecordChecksTest, CrcAndDupeSignByVersionAndQuietNoCrc) {
  struct Case {
    std::uint16_t version;
    bool quietNoCrc;
    std::string line;
    Faults faults;
  } cases[] = {
      {4, false, "XYZ f d 1 2:345/6 2:345/6", {}},
      {4, false, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {}},
      {0, false, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {}},
      {10, true, "XYZ f d 1 2:345/6 2:345/6", {}},
      {10, true, "XYZ f d 1 2:345/6 2:345/6 1 bad", {}},
      {10, true, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {"Invalid CRC <XYZ>"}},
      {65535, false, "XYZ f d 1 2:345/6 2:345/6", {"No CRC <>"}},
      {5, false, "XYZ f d 1 2:345/6 2:345/6", {"No CRC <>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " / " + c.line);
    // Must come before FileLine, which builds its context from a copy of options_.
    options_.quietNoCrc = c.quietNoCrc;
    EXPECT_EQ(FileLine(c.line, c.version), c.faults);
  }
}

// The same line gives "Null Description" in the table of file lines, where the option is off.
TEST_F(RecordChecksTest, NullDescriptionIsNotReportedUnderFix) {
  options_.fixNullDesc = true;
  EXPECT_EQ(FileLine("XYZ f \"\" 1 2:345/6 2:345/6 1"), Faults{});
}

// Only two characters count, so "XX123" gives 12. A sign and a "$" are read as in any number: -1
// wraps to 65535 in 16 bits, and $f is 15. When the reading fails, the version is the position of
// the failure: "A5" stops at 1, "5A" at 2, and the empty rest of "XX" at 1. An empty mark is not
// read at all and gives 0.
TEST_F(RecordChecksTest, WriterVersionFromCharactersThreeAndFourOfTheMark) {
  struct Case {
    const char* mark;
    std::uint16_t version;
  } cases[] = {
      {"XX10", 10}, {"XX04", 4}, {"", 0},    {"XX-1", 65535}, {"X", 1},     {"XX", 1},
      {"XXA5", 1},  {"XX5A", 2}, {"XX5", 5}, {"XX123", 12},   {"xx$f", 15}, {"KV07b", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    EXPECT_EQ(
        SessionLine(std::string("------ 20-04-1999 10:15:00 ") + c.mark).context.writerVersion,
        c.version);
  }
}

// A missing date or time gives one fault, not two, because an empty field is too short for its
// picture and is not refused by it. The impossible 31-02-1999 gives two faults even though the
// last session day is 0. Minutes and seconds of 60 pass, an hour of 24 does not.
TEST_F(RecordChecksTest, SessionDateAndTime) {
  struct Case {
    const char* line;
    Faults faults;
  } cases[] = {
      {"------ 20-04-1999 10:15:00 XX10", {}},
      {"------", {" Date and/or Time not present"}},
      {"------ 20-04-1999", {" Date and/or Time not present"}},
      {"------ 31-02-1999 10:15:00 XX10",
       {" Date not valid  <31-02-1999>", "Current date less than previous"}},
      {"------ 1-1-1999 10:15:00", {}},
      {"------ 20-04-1999 23:60:60", {}},
      {"------ 20-04-1999 24:00:00", {" Time not valid  <24:00:00>"}},
      {"------ 20-04-1999 x", {}},  // too short for the picture: read as 00:00:00
      {"------ 20-04-1999 1x:00:00", {" Time not valid  <1X:00:00>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SessionFaults(c.line), c.faults);
  }
}

// Each case starts from 20 April 1999. The same day passes, a later day replaces it, and an
// earlier day is reported and leaves it in place, so that one wrong date does not lower the bar
// for the sessions after it. "1-1-1999" looks earlier but is read as 1 December 2024, so it passes
// and becomes the last session day.
TEST_F(RecordChecksTest, ASessionDateMustNotGoBackAndOtherwiseBecomesTheLastSessionDay) {
  const calendar::DayNumber april20 = calendar::DayFromDMY(20, 4, 1999);
  const struct {
    const char* line;
    Faults faults;
    calendar::DayNumber lastSessionDay;
  } cases[] = {
      {"------ 20-04-1999 11:00:00", {}, april20},
      {"------ 21-04-1999 10:00:00", {}, calendar::DayFromDMY(21, 4, 1999)},
      {"------ 10-04-1999 10:00:00", {"Current date less than previous"}, april20},
      // A date of the wrong length counts as the first of the start month.
      {"------ 1-1-1999 10:15:00", {}, calendar::DayFromDMY(1, 12, 2024)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // One call gives both results, so the faults and the new last session day are known to belong
    // together.
    const SessionVerdict verdict = SessionLine(c.line, april20);
    EXPECT_EQ(Named(verdict.findings, Split(c.line)), c.faults);
    EXPECT_EQ(verdict.context.lastSessionDay, c.lastSessionDay);
  }
}

}  // namespace
}  // namespace checker
