#pragma once

#include <optional>
#include <string>
#include <string_view>

// The run's environment variables.

namespace platform {

// The value of the environment variable name; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(std::string_view name);

}  // namespace platform
