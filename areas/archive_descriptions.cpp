#include "areas/archive_descriptions.h"

#include "areas/archive_member.h"
#include "platform/byte_file.h"

namespace areas {

std::optional<std::string> ArchiveDescriptions::MemberText(std::string_view areaTag,
                                                           std::string_view fileName) {
  const Area* area = areas_.Find(areaTag);
  if (area == nullptr || area->Kind() != AreaKind::Files || area->Defined().noDiz) {
    return std::nullopt;
  }
  const FoundFile found = FindAreaFile(*area, NameAsRecorded(fileName));
  if (found.what != FoundFile::What::Regular) return std::nullopt;
  platform::ByteFile file;
  // A file that cannot be read gives no description, as a damaged one does: the line gets
  // the fixed text, and the check of the base goes on.
  if (file.Open(found.hostPath) != platform::DosOk) return std::nullopt;
  ArchiveInFile bytes(file);
  return ReadDescriptionMember(library_, bytes);
}

}  // namespace areas
