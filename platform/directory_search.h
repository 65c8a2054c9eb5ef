#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

// The DOS directory search. The directory is read once when the search starts, so entries
// created during a run are not visited; matches come back in byte order of their names.

namespace platform {

struct SearchEntry {
  std::string name;  // as on disk
  std::uint8_t attributes = 0;
};

// True when name matches pattern ignoring ASCII case; "*" stands for any run of characters,
// "?" for one character.
bool MatchesPattern(std::string_view pattern, std::string_view name);

class DirectorySearch {
 public:
  // Starts a search for pattern (a directory part and a last component that may hold "*" and
  // "?"). As on DOS, hidden, system and directory entries are returned only when their
  // attribute is in wanted; read-only and archive entries always are. "." and ".." never are.
  // Gives 0 with the first entry, 18 when nothing matches, 3 when the directory does not
  // exist. A last component without wildcards matches at most the one entry it resolves to
  // (the exact-case one where there are several in different letter cases).
  DosError FindFirst(std::string_view pattern, std::uint8_t wanted);
  // Gives 0 with the next entry, 18 when there is none.
  DosError FindNext();
  const SearchEntry& Entry() const { return matches_[next_ - 1]; }

 private:
  // The host's halves of FindFirst, each with the attributes the search leaves out: the one
  // entry that name resolves to, or the entries of directory (the host path that the pattern's
  // directory part resolved to, refused when the lookup was refused a directory on the way)
  // whose names match namePattern, in the order the host reads them.
  DosError FindExactly(std::string_view name, const std::string& directory, std::uint8_t unwanted);
  DosError ReadMatches(const std::string& directory, bool refused, std::string_view namePattern,
                       std::uint8_t unwanted);

  std::vector<SearchEntry> matches_;
  std::size_t next_ = 0;
};

}  // namespace platform
