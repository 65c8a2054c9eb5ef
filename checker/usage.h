#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "text/long_options.h"

// The usage text, shown when the command line holds no argument, and the long options.

namespace checker {

extern const std::array<std::string_view, 11> UsageLines;

void ShowUsage();

// The long options of vettrix, as --help lists them (--describe only in a build that reads
// archives).
extern const std::span<const text::LongOption> LongOptions;

// What --version shows: "vettrix 2.10", then the tools of the build as the info screen names
// them.
std::array<std::string, 2> VersionLines();

}  // namespace checker
