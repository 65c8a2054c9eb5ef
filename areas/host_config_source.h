#pragma once

#include <string>
#include <variant>

#include "areas/fidoconfig.h"

// The FidoNet configuration read from the disk and the environment of this run.

namespace areas {

// Reads the configuration fileName (and what it includes) by the program's name rules, with
// [OS] this host's and [module] "htick".
std::variant<AreaConfig, ConfigFailure> ReadAreaConfiguration(const std::string& fileName);

}  // namespace areas
