#include "calendar/base_mask.h"

#include <gtest/gtest.h>

#include "calendar/test_clock.h"

namespace calendar {
namespace {

using testing::At;
using testing::FixedClock;

TEST(IsValidBaseMask, MasksThatNameAMonth) {
  // Started on 21 December 2024: the defaults for a missing month or year are 12 and 2024.
  FixedClock clock(At(2024, 12, 21, 6));
  const struct {
    std::string_view mask;
    bool expected;
  } cases[] = {
      {"mm_yyyy", true},
      {"yyyy_mm", true},
      {"MM_YYYY", true},
      {"yyyymm", true},
      {"m_yyyy", true},
      {"mmm_yyyy", true},
      {"mm_yyyyy", true},
      {"BASE-mm.yyyy", true},
      // The year reads back as 1.
      {"mm_yy", false},
      {"mm_yyy", false},
      // A day in either case.
      {"dd_mm_yyyy", false},
      {"mm_yyyy_dd", false},
      {"mm_yyyy_D", false},
      {"Dmm_yyyy", false},
      {"mm_yyyy______________d", false},  // even where the cut would drop it
      // No month, no year, or neither: the start-up defaults are not the test date's.
      {"yyyy", false},
      {"mm", false},
      {"", false},
      {"base", false},
      // The year run lies beyond the 20th character.
      {"mm_0123456789012345_yyyy", false},
      // Masks that would name something other than a file of the base directory.
      {"yyyy/mm", false},
      {"yyyy\\mm", false},
      {"c:mm_yyyy", false},
      {"mm:yyyy", false},
      {"yyyy*mm", false},
      {"mm?yyyy", false},
      {"..yyyymm", false},
      {".mm_yyyy", false},
      {"mm_yyyy_______________/", false},  // even where the cut would drop it
      {"mm.yyyy", true},                   // a dot inside is an ordinary character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(IsValidBaseMask(c.mask, clock.Start()), c.expected);
  }
}

// A mask without a month or a year passes only when the start-up value happens to equal the
// test date's: 1 May 2001, or 1 June 2001 on 1 May 2001 itself.
TEST(IsValidBaseMask, MasksWithoutMonthOrYearDependOnTheStartDate) {
  const struct {
    platform::DateTime started, checked;
    std::string_view mask;
    bool expected;
  } cases[] = {
      {At(2001, 5, 1, 2), At(2001, 5, 1, 2), "mm_yyyy", true},
      {At(2001, 5, 1, 2), At(2001, 5, 1, 2), "yyyy", false},  // May against the June test date
      {At(2001, 5, 1, 2), At(2001, 5, 1, 2), "mm", true},
      {At(2001, 5, 1, 2), At(2001, 5, 1, 2), "", false},
      {At(2010, 5, 15, 6), At(2010, 5, 15, 6), "yyyy", true},
      {At(2010, 5, 15, 6), At(2010, 5, 15, 6), "mm", false},
      {At(2001, 5, 2, 3), At(2001, 5, 2, 3), "", true},
      {At(2001, 6, 10, 0), At(2001, 6, 10, 0), "yyyy", false},
      {At(2001, 6, 10, 0), At(2001, 6, 10, 0), "mm", true},
      {At(2001, 6, 1, 5), At(2001, 6, 1, 5), "yyyy", false},
      // Started in June, checked on 1 May: the test date moves to June, the start month stays.
      {At(2001, 6, 30, 6), At(2001, 5, 1, 2), "yyyy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << '"' << c.mask << "\" started " << c.started.day << "." << c.started.month << "."
                 << c.started.year << ", checked " << c.checked.day << "." << c.checked.month << "."
                 << c.checked.year);
    FixedClock clock(c.started);
    clock.Set(c.checked);
    EXPECT_EQ(IsValidBaseMask(c.mask, clock.Start()), c.expected);
  }
}

}  // namespace
}  // namespace calendar
