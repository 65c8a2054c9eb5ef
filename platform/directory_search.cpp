#include "platform/directory_search.h"

#include <algorithm>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"

// The search's rules that every host shares: which attributes it leaves out, the name without
// wildcards, and the order of its matches. The host reads the entries.

namespace platform {

DosError DirectorySearch::FindFirst(std::string_view pattern, std::uint8_t wanted) {
  matches_.clear();
  next_ = 0;
  const std::string_view directoryPart = DirectoryPart(pattern);
  const std::string_view namePattern = LastComponent(pattern);
  detail::Resolution found;
  if (!directoryPart.empty()) found = detail::Resolve(directoryPart);
  const std::string directory = directoryPart.empty() ? std::string(".") : found.path;
  const std::uint8_t unwanted =
      static_cast<std::uint8_t>((AttrHidden | AttrSystem | AttrDirectory) & ~wanted);

  if (namePattern.find_first_of("*?") == std::string_view::npos) {
    return FindExactly(pattern, directory, unwanted);
  }
  if (DosError result = ReadMatches(directory, found.refused, namePattern, unwanted);
      result != DosOk) {
    matches_.clear();
    return result;
  }
  if (matches_.empty()) return DosNoMoreFiles;
  std::sort(matches_.begin(), matches_.end(),
            [](const SearchEntry& a, const SearchEntry& b) { return a.name < b.name; });
  next_ = 1;
  return DosOk;
}

DosError DirectorySearch::FindNext() {
  if (next_ == 0 || next_ >= matches_.size()) return DosNoMoreFiles;
  ++next_;
  return DosOk;
}

}  // namespace platform
