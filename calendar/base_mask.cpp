#include "calendar/base_mask.h"

#include "calendar/date_picture.h"
#include "calendar/day_numbers.h"
#include "text/strings.h"

namespace calendar {

bool IsValidBaseMask(std::string_view mask, const StartDate& start) {
  // A mask names a file in the base directory and nothing else: no other directory, no
  // drive, no pattern, no hidden file.
  if (mask.find_first_of("\\/:*?") != std::string_view::npos) return false;
  if (!mask.empty() && mask.front() == '.') return false;

  // One file per month: a day in the name would split a month over many files.
  if (text::UpperText(mask).View().find('D') != std::string_view::npos) return false;

  // Kept off today, whose month and year are the defaults that a mask lacking a field reads
  // back.
  DayNumber testDate = DayFromDMY(1, 5, 2001);
  if (TodayNumber() == testDate) testDate = DayFromDMY(1, 6, 2001);
  const DMY expected = DMYFromDay(testDate);

  const text::Text written = FormatDatePicture(mask, testDate);
  DMY read;
  if (!ParseDatePicture(mask, written, start, read)) return false;
  return read.month == expected.month && read.year == expected.year;
}

}  // namespace calendar
