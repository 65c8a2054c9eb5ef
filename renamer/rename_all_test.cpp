/*
 * Checks TargetName by table, with no files involved: each row gives a stored name, the mask that
 * reads its date and the mask that writes the target.
 */
#include "renamer/rename_all.h"

#include <gtest/gtest.h>

#include <string_view>

#include "calendar/test_clock.h"
#include "text/text_test_print.h"

namespace renamer {
namespace {

TEST(TargetName, WritesTheStoredNamesDateByTheNewMask) {
  // The clock stands in December 2024 while the rows hold dates of 2001, so a year taken from the
  // start date instead of the stored name would show as 2024.
  calendar::testing::FixedClock clock(calendar::testing::At(2024, 12, 21));
  const struct {
    std::string_view stored;
    std::string_view oldMask;
    std::string_view newMask;
    std::string_view target;
  } cases[] = {
      {"05_2001.KVB", "mm_yyyy", "yyyy_mm", "2001_05.kvb"},
      {"05-2001.kvb", "mm_yyyy", "yyyy_mm", "2001_05.kvb"},
      {"2001_05.kvb", "yyyy_mm", "mm_yyyy", "05_2001.kvb"},
      {"200105.kvb", "yyyymm", "mm-yyyy", "05-2001.kvb"},
      {"05_2001.kvb", "mm_yyyy", ".yyyymm", ".200105.kvb"},
      {"05_2001.kvb", "mm_yyyy", "mmm_yyyy", "005_2001.kvb"},  // the number, not the name
      {"05_2001.kvb", "mm_yyyy", "m_yyyy", "5_2001.kvb"},
      {"12_2001.kvb", "mm_yyyy", "m_yyyy", "2_2001.kvb"},  // digits beyond the run are dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(TargetName(c.stored, c.oldMask, c.newMask, clock.Start()), c.target);
  }
}

}  // namespace
}  // namespace renamer
