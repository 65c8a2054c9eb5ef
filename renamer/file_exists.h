#pragma once

#include <string_view>

namespace renamer {

// True when path names a file: read-only and hidden ones count, subdirectories do not. False
// for the empty path and for anything the host cannot tell the attributes of.
bool FileExists(std::string_view path);

}  // namespace renamer
