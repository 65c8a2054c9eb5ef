#include "checker/session_line_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "checker/line_variants.h"
#include "checker/record_checks.h"
#include "text/fields.h"
#include "text/text.h"

namespace checker {
namespace {

const std::string Sound = "------ 20-04-1999 10:15:00 KV10";

RecordContext Context(calendar::DayNumber lastSessionDay) {
  RecordContext context;
  context.writerVersion = 3;
  context.lastSessionDay = lastSessionDay;
  context.options.startDate = calendar::StartDate{2024, 12};
  return context;
}

// What the split and the checks give: the context after the line, where it is a session line
// in which they find nothing.
std::optional<RecordContext> Checked(const std::string& line, const RecordContext& context) {
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const text::FieldSplit split =
      text::SplitFieldsPlainly(text::Text(line), text::LetterCase::Upper, rules);
  if (split.LastFieldIndex() < 0 || split.Fields(0) != "------") return std::nullopt;
  const SessionVerdict verdict = CheckSessionLine(split, context);
  if (verdict.findings.size() != 0) return std::nullopt;
  return verdict.context;
}

void ExpectSameContext(const std::optional<RecordContext>& screened,
                       const std::optional<RecordContext>& checked, const std::string& line) {
  ASSERT_TRUE(checked.has_value()) << "screened a line with a fault: " << line;
  EXPECT_EQ(screened->writerVersion, checked->writerVersion) << line;
  EXPECT_EQ(screened->lastSessionDay, checked->lastSessionDay) << line;
}

TEST(SessionLineScreen, PassesTheWritersShapeWithTheContextTheChecksGive) {
  const calendar::DayNumber day = calendar::DayFromDMY(20, 4, 1999);
  const struct {
    std::string line;
    calendar::DayNumber lastSessionDay;
  } cases[] = {
      {Sound, 0},
      {Sound, day},
      {"------ 29-02-2024 23:59:60 XX05", 0},
      {"------ 01-01-1600 00:00:00 AB99 and more", 0},
      {"------ 31-12-3999 12:00:00 KV10,x", 0},
  };
  for (const auto& c : cases) {
    const std::optional<RecordContext> screened =
        ScreenSessionLine(c.line, Context(c.lastSessionDay));
    ASSERT_TRUE(screened.has_value()) << c.line;
    ExpectSameContext(screened, Checked(c.line, Context(c.lastSessionDay)), c.line);
  }
  EXPECT_EQ(ScreenSessionLine(Sound, Context(0))->writerVersion, 10);
  EXPECT_EQ(ScreenSessionLine(Sound, Context(0))->lastSessionDay, day);
}

// Lines near the sound one, each changed in one place, in contexts before, at and after its
// day: whatever the screen passes, the checks find nothing in and give the same context for.
TEST(SessionLineScreen, PassesOnlyWhatTheChecksFindNothingIn) {
  const std::string changes = " ,;=\t\"-:0129x";
  const calendar::DayNumber day = calendar::DayFromDMY(20, 4, 1999);
  int passed = 0;
  int refused = 0;
  for (const std::string& seed : {Sound, std::string("------ 28-02-2023 23:59:59 XY12")}) {
    for (const std::string& line : testing::OneChangeVariants(seed, changes)) {
      for (const calendar::DayNumber last : {calendar::DayNumber{0}, day, day + 1}) {
        const std::optional<RecordContext> screened = ScreenSessionLine(line, Context(last));
        if (!screened) {
          ++refused;
          continue;
        }
        ++passed;
        ExpectSameContext(screened, Checked(line, Context(last)), line);
      }
    }
  }
  EXPECT_GT(passed, 100);
  EXPECT_GT(refused, 1000);
}

TEST(SessionLineScreen, LeavesEveryFaultAndOtherShapeToTheChecks) {
  const std::string cases[] = {
      "------ 31-04-1999 10:15:00 KV10",  // no such day
      "------ 20-13-1999 10:15:00 KV10",  // no such month
      "------ 20-04-1599 10:15:00 KV10",  // before the calendar
      "------ 20-04-1999 24:00:00 KV10",  // no such hour
      "------ 20-04-1999 10:61:00 KV10",  // no such minute
      "------ 20-04-1999 10:15:00",       // no mark
      "------ 20-04-1999 10:15:00 KV1",   // a mark too short to read as this shape
      "------ 20-04-1999 10:15:00 KV1x",  // a version the checks read in their own way
      "------ 20-04-1999 10:15:00 K\"V10 x\"",
      "------  20-04-1999 10:15:00 KV10",
      "------ 20-04-99 10:15:00 KV10",
      "XYZ f d 1 2:345/6 2:345/6 1",
  };
  for (const std::string& line : cases) {
    EXPECT_FALSE(ScreenSessionLine(line, Context(0)).has_value()) << line;
  }
  // A day before the last session's.
  EXPECT_FALSE(ScreenSessionLine(Sound, Context(calendar::DayFromDMY(21, 4, 1999))).has_value());
}

}  // namespace
}  // namespace checker
