#pragma once

#include <string>
#include <string_view>

// DOS-style names on the host. A name is a byte string as the program built it; "\" and "/"
// both separate directories, and a component that does not exist as written is looked up in
// its directory ignoring ASCII case (the first match in byte order wins).

namespace platform {

// The host path that dosName names: separators turned into "/", each component that does not
// exist as written replaced by the existing entry that matches it ignoring case. Components
// that match nothing stay as written (so a name to be created keeps its case). The empty
// name gives the empty path. Directory listings are cached per run and kept up to date by
// this layer's own renames, creates and removes, so resolving thousands of names in one
// directory reads it once.
std::string HostPath(std::string_view dosName);

// Splits a DOS name at its last separator ("\" or "/"): the directory part with its
// separator, and the last component.
std::string_view DirectoryPart(std::string_view dosName);
std::string_view LastComponent(std::string_view dosName);

// True when both names are equal ignoring ASCII case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Forgets every cached directory listing (tests that change directories behind this layer's
// back call it).
void ForgetDirectoryCache();

}  // namespace platform
