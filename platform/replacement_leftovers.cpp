#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/host_internal.h"
#include "platform/text_reader.h"

// What interrupted replacements left in a directory, the same on every host: only whether two
// names are one entry is the host's.

namespace platform {

using detail::kBackupMark;
using detail::kCopyMark;
using detail::kCopyRandomPart;

ReplacementLeftovers::ReplacementLeftovers(std::string_view directoryPart, LeftoverKind kind)
    : directory_(directoryPart), mark_(kind == LeftoverKind::Copy ? kCopyMark : kBackupMark) {
  DirectorySearch search;
  std::string pattern(directoryPart);
  pattern.append(".*").append(mark_).append(kCopyRandomPart, '?');
  for (int found = search.FindFirst(pattern, AttrHidden); found == DosOk;
       found = search.FindNext()) {
    names_.push_back(search.Entry().name);
  }
}

std::vector<std::string> ReplacementLeftovers::CopiesBeside(const TextReader& file) const {
  std::vector<std::string> copies;
  const std::string_view entry = detail::EntryName(file.path_);
  for (const std::string& name : names_) {
    // ".<entry>.vettrix-XXXXXX" (or ".vettrix-backup-XXXXXX"), the entry as the host names it.
    if (name.size() == 1 + entry.size() + mark_.size() + kCopyRandomPart &&
        detail::SameEntryName(std::string_view(name).substr(1, entry.size()), entry)) {
      copies.push_back(name);
    }
  }
  return copies;
}

std::vector<std::string> ReplacementLeftovers::CopiesOfNoFile() const {
  std::vector<std::string> copies;
  for (const std::string& name : names_) {
    // Its file is the entry of the name between the dot and the mark.
    const std::string_view entry =
        std::string_view(name).substr(1, name.size() - 1 - mark_.size() - kCopyRandomPart);
    const detail::Resolution file = detail::Resolve(directory_ + std::string(entry));
    if (!file.exists || !detail::SameEntryName(detail::EntryName(file.path), entry)) {
      copies.push_back(name);
    }
  }
  return copies;
}

}  // namespace platform
