#pragma once

#include <string_view>

// Whether a base mask can name monthly base files.

namespace calendar {

// True when a month written by mask reads back as the same month and year (no day field), and
// the mask names a plain file: it holds no backslash, "/", ":", "*" or "?" and does not begin
// with ".".
bool IsValidBaseMask(std::string_view mask);

}  // namespace calendar
