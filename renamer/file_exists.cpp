/*
 * Judges a path by its attributes alone; a failed lookup counts as no file.
 */
#include "renamer/file_exists.h"

#include <cstdint>

#include "platform/dos_error.h"
#include "platform/file_ops.h"

namespace renamer {

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  std::uint8_t attributes = 0;
  if (platform::GetAttributes(path, attributes) != platform::DosOk) return false;
  // A subdirectory holding a target name passes here; RenameAll meets it later.
  return (attributes & (platform::AttrDirectory | platform::AttrVolume)) == 0;
}

}  // namespace renamer
