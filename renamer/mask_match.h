#pragma once

#include <string_view>

#include "calendar/day_numbers.h"

// Which directory entries follow a base mask.

namespace renamer {

// The part of name before its first "."; the empty text when name holds no ".". The result
// points into name.
std::string_view NameBeforeDot(std::string_view name);

// True when stem is exactly as long as mask and reads by it as a valid date. Only the
// positions of the mask's picture letters are read, so "05-2001" follows "mm_yyyy".
bool MatchesMask(std::string_view stem, std::string_view mask, const calendar::StartDate& start);

}  // namespace renamer
