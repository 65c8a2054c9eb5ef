/*
 * Compares the texts of a run with their full wording, and checks the cut at 255 characters and
 * the reuse of a rename's line. The log header is read under a fixed clock, since it takes the
 * date and time from the clock itself.
 */
#include "renamer/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/test_clock.h"
#include "text/text_test_print.h"

namespace renamer {
namespace {

TEST(LogHeaderLine, NamesTheVersionDateAndTime) {
  calendar::testing::FixedClock clock(calendar::testing::At(2002, 1, 5, 6, 14, 3, 27));
  EXPECT_EQ(LogHeaderLine(), "--- MSH 2.10.DPMI at 05-Jan-2002, 14:03:27");
  // Single-digit hours, minutes and seconds show that each is padded to two places: 9, 5 and 3
  // give 09:05:03.
  clock.Set(calendar::testing::At(2024, 12, 21, 6, 9, 5, 3));
  EXPECT_EQ(LogHeaderLine(), "--- MSH 2.10.DPMI at 21-Dec-2024, 09:05:03");
}

TEST(Messages, ReadAsTheyAreShown) {
  const struct {
    text::Text message;
    std::string_view expected;
  } cases[] = {
      {NoFileMessage("mm_yyyy", "c:\\bases\\"),
       "No file with mask <mm_yyyy.kvb> found in folder c:\\bases\\"},
      {NoFileMessage("yyyy_mm", "/srv/fido/bases\\"),
       "No file with mask <yyyy_mm.kvb> found in folder /srv/fido/bases\\"},
      {TooManyNamesMessage("mm_yyyy", "bases\\"),
       "More than 16380 files with mask <mm_yyyy.kvb> found in folder bases\\"},
      {TargetExistsMessage("05_2001.KVB", "2001_05.kvb"),
       "Can't rename file 05_2001.KVB in 2001_05.kvb. File already exists."},
      {SameTargetMessage("05_2001.KVB", "2001_05.kvb", "05-2001.KVB"),
       "Can't rename file 05_2001.KVB in 2001_05.kvb. File 05-2001.KVB gets the same name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.message, c.expected);
  }
}

TEST(Messages, AreCutAt255Characters) {
  const std::string longPath(300, 'p');
  const text::Text message = NoFileMessage("mm_yyyy", longPath);
  // The text before the path takes 48 characters with this mask, so 207 of the 300 path characters
  // remain.
  ASSERT_EQ(message.Length(), 255u);
  EXPECT_EQ(message.View().substr(0, 42), "No file with mask <mm_yyyy.kvb> found in f");
}

TEST(RenameLine, IsStoredArrowTargetThenTheOutcome) {
  // The old content is longer than the line that replaces it, so anything left behind would show
  // at the end.
  std::string line = "a longer line left over from the name before";
  SetRenameLine(line, "05_2001.KVB", "2001_05.kvb");
  EXPECT_EQ(line + std::string(RenameOutcome(true)), "05_2001.KVB -> 2001_05.kvb Ok");
  SetRenameLine(line, "05-2001.KVB", "2001_05.kvb");
  EXPECT_EQ(line + std::string(RenameOutcome(false)), "05-2001.KVB -> 2001_05.kvb Error!");
}

}  // namespace
}  // namespace renamer
