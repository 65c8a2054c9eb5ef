#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "areas/archive_library.h"
#include "areas/area_files.h"
#include "areas/description_source.h"

// The description members of the files that base lines record, read from the archives in
// their areas.

namespace areas {

class ArchiveDescriptions : public DescriptionSource {
 public:
  // Both must outlive it.
  ArchiveDescriptions(const AreaFiles& areas, const ArchiveLibrary& library)
      : areas_(areas), library_(library) {}
  // The member as ReadDescriptionMember reads it from the file that the line records, found in
  // its area as the area check finds it; nothing when the tag names no configured area, the
  // area keeps no files (passthrough, or its directory is missing) or its FileArea line
  // carries -nodiz, when the file is not there as a plain file, or when it cannot be opened
  // or read (a file gone since, refused, damaged); stopped where its reading was given up.
  DescriptionMember MemberText(std::string_view areaTag, std::string_view fileName) override;

 private:
  const AreaFiles& areas_;
  const ArchiveLibrary& library_;
};

}  // namespace areas
