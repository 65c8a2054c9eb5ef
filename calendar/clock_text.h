#pragma once

#include <array>
#include <string_view>

#include "text/text.h"

// The current date and time as text, and the check of a base mask.

namespace calendar {

extern const std::array<std::string_view, 13> MonthAbbrevs;   // index 1 to 12
extern const std::array<std::string_view, 7> WeekdayAbbrevs;  // 0 Sunday

// The current time written by a time picture.
text::Text ClockTimeText(std::string_view picture);
// The current date written by a date picture; "mmm" gives the month's name, "www" the
// weekday's (lower case only).
text::Text ClockDateText(std::string_view picture);

}  // namespace calendar
