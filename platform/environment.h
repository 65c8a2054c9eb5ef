#pragma once

#include <optional>
#include <string>
#include <string_view>

// The program's environment variables, which only options beside the DOS behaviour read (the
// FidoNet configuration's FIDOCONFIG and the variables it names).

namespace platform {

// The value of the environment variable name; none when it is not set.
std::optional<std::string> EnvironmentValue(std::string_view name);

}  // namespace platform
