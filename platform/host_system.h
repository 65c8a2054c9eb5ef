#pragma once

#include <string_view>

// The system this build of the programs runs on, as they name it to the user.

namespace platform {

// "Linux" or "Windows".
std::string_view HostSystemName();

}  // namespace platform
