#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/long_options.h"

// Long options that do something only beside another one: given without it they would do
// nothing, and a sysop who gave them meant something else. Such a command line is refused
// with one line (RefusedCommandLine) before anything is checked or changed.

namespace checker {

constexpr text::LongOption UnattendedOption = {"--unattended",
                                               "with /F: leave unchanged bases, replace held .kvx"};

// The line that refuses given (the long options) where it holds --areas without --files or
// --describe, or --unattended without the repair (fixNullDesc: /F is given); nothing where
// the run goes on.
std::optional<std::string> IdleOptionRefusal(const std::vector<std::string>& given,
                                             bool fixNullDesc);

}  // namespace checker
