#include "renamer/file_exists.h"

#include <cstdint>

#include "platform/dos_error.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"

namespace renamer {

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  const platform::EntryFacts entry = platform::LookAtEntry(path);
  if (!entry.exists) return false;
  // The attributes are those of what a symbolic link names: a link that names nothing (or
  // only itself, round a loop) has none, and holds the name all the same.
  std::uint8_t attributes = 0;
  if (platform::GetAttributes(path, attributes) != platform::DosOk) return entry.symbolicLink;
  return (attributes & (platform::AttrDirectory | platform::AttrVolume)) == 0;
}

}  // namespace renamer
