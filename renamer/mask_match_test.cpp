#include "renamer/mask_match.h"

#include <gtest/gtest.h>

#include <string_view>

#include "calendar/test_clock.h"

namespace renamer {
namespace {

TEST(NameBeforeDot, GivesTheTextBeforeTheFirstDot) {
  const struct {
    std::string_view name;
    std::string_view stem;
  } cases[] = {
      {"05_2001.KVB", "05_2001"}, {"a.b.kvb", "a"}, {"noext", ""},
      {".hidden.kvb", ""},        {"x.", "x"},      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameBeforeDot(c.name), c.stem);
  }
}

TEST(MatchesMask, ReadsOnlyThePictureLettersOfAStemOfTheMasksLength) {
  // A start date far from every stem below, so that no default can make a case pass.
  calendar::testing::FixedClock clock(calendar::testing::At(2024, 12, 21));
  const struct {
    std::string_view stem;
    std::string_view mask;
    bool matches;
  } cases[] = {
      {"07_2001", "mm_yyyy", true},
      {"05-2001", "mm_yyyy", true},  // literals are not compared
      {"01_1600", "mm_yyyy", true},
      {"12_3999", "mm_yyyy", true},
      {" 5_2001", "mm_yyyy", true},  // blanks under a run are skipped
      {"READ_ME", "mm_yyyy", false},
      {"7_2001", "mm_yyyy", false},    // one short: would read as the default date
      {"05_20011", "mm_yyyy", false},  // one long
      {"", "mm_yyyy", false},
      {"13_2001", "mm_yyyy", false},
      {"00_2001", "mm_yyyy", false},
      {"05_1599", "mm_yyyy", false},
      {"05_4000", "mm_yyyy", false},
      {"2001_05", "mm_yyyy", false},  // a year-first name reads as month 20
      {"2001_05", "yyyy_mm", true},
      {"2001_13", "yyyy_mm", false},
      {"200105", "yyyymm", true},
      {"5_2001", "m_yyyy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + " / " + std::string(c.mask));
    EXPECT_EQ(MatchesMask(c.stem, c.mask, clock.Start()), c.matches);
  }
}

}  // namespace
}  // namespace renamer
