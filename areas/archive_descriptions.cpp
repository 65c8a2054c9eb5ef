#include "areas/archive_descriptions.h"

#include <new>

#include "areas/archive_member.h"
#include "platform/byte_file.h"

namespace areas {

DescriptionMember ArchiveDescriptions::MemberText(std::string_view areaTag,
                                                  std::string_view fileName) {
  const Area* area = areas_.Find(areaTag);
  if (area == nullptr || area->Kind() != AreaKind::Files || area->Defined().noDiz) {
    return {};
  }
  const FoundFile found = FindAreaFile(*area, NameAsRecorded(fileName));
  if (found.what != FoundFile::What::Regular) return {};
  platform::ByteFile file;
  // A file that cannot be read gives no description, as a damaged one does: the line gets
  // the fixed text, and the check of the base goes on.
  if (const platform::DosError opened = file.Open(found.hostPath); opened != platform::DosOk) {
    if (opened == platform::DosNotEnoughMemory) throw std::bad_alloc();
    return {};
  }
  ArchiveInFile bytes(file);
  return ReadDescriptionMember(library_, bytes);
}

}  // namespace areas
