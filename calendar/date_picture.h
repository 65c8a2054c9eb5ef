#pragma once

#include <string_view>

#include "calendar/day_numbers.h"
#include "text/text.h"

// Dates read from and written into text by date pictures (d, m, y runs).

namespace calendar {

// True when text holds a valid date by picture; dmy gets the values read (also on failure;
// a two-digit year as written). A picture without a month or year run takes start's.
bool ParseDatePicture(std::string_view picture, std::string_view text, const StartDate& start,
                      DMY& dmy);
// NoDay when the text holds no valid date.
DayNumber DayFromText(std::string_view picture, std::string_view text, const StartDate& start);
// The picture with the date written in, without a validity check (at most 20 characters).
text::Text FormatDMYPicture(std::string_view picture, std::int16_t day, std::int16_t month,
                            std::int16_t year);
// The picture with the date written in; blanks in place of the picture letters for NoDay.
text::Text FormatDatePicture(std::string_view picture, DayNumber day);

}  // namespace calendar
