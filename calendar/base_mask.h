#pragma once

#include <string_view>

#include "calendar/day_numbers.h"

// Whether a base mask can name monthly base files.

namespace calendar {

// True when a month written by mask reads back as the same month and year (no day field), and
// the mask names a plain file: it holds no backslash, "/", ":", "*" or "?" and does not begin
// with ".". A mask without a month or year reads back start's.
bool IsValidBaseMask(std::string_view mask, const StartDate& start);

}  // namespace calendar
