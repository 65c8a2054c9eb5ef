#pragma once

#include <array>
#include <string_view>

// The usage text, shown when the command line holds no argument.

namespace checker {

extern const std::array<std::string_view, 11> UsageLines;

void ShowUsage();

}  // namespace checker
