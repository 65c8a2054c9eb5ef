#pragma once

#include <string>
#include <string_view>

// DOS-style names on the host. A name is a byte string as the program built it; "\" and "/"
// both separate directories, and a component that does not exist as written is looked up in
// its directory ignoring ASCII case: its matches are tried in byte order, and one from which
// the rest of the name cannot be found gives way to the next.

namespace platform {

// The host path that dosName names: separators turned into "/", each component that does not
// exist as written replaced by an existing entry that matches it ignoring case, the first in
// byte order from which the rest of the name is found (a component that exists as written is
// taken as it is, unless it is no directory where the name goes on below it). Components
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

// The letter case in which the user typed a directory that the program carries in another (the
// configuration reader upper-cases its values), so that of several entries that match it
// ignoring case the one typed is found, while the program's texts keep the carried name. The
// run holds it beside the name it carries, and hands the host HostName of each name it builds
// from that one.
class TypedSpelling {
 public:
  TypedSpelling() = default;
  // typed must equal carried ignoring ASCII case; otherwise every name goes as it stands.
  TypedSpelling(std::string_view carried, std::string_view typed);

  // name for the host: where it begins with the carried text, byte for byte, that beginning
  // as typed; any other name as it stands.
  std::string HostName(std::string_view name) const;

 private:
  std::string carried_;
  std::string typed_;
};

}  // namespace platform
