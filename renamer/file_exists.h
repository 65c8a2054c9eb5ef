#pragma once

#include <string_view>

namespace renamer {

// True when path names an entry that holds the name for a rename: a file (read-only and hidden
// ones count), or a symbolic link to anything but a directory or to nothing at all, which the
// host's rename would not replace either. False for a subdirectory and a symbolic link to one,
// for the empty path, and for a name that names no entry.
bool FileExists(std::string_view path);

}  // namespace renamer
