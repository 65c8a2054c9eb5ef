#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "areas/description_source.h"

// The description members of the files that base lines record, read from the archives in
// their areas.

namespace areas {

// Where a file that a base line records lies: the area lookup of the area check.
class AreaFiles {
 public:
  virtual ~AreaFiles() = default;
  // The name by which the file fileName (field 1 of a base line, as written) of the area
  // areaTag (field 0, as written) is opened, found in the area's directory as the area check
  // finds it; nothing when the tag names no configured area, the area keeps no files
  // (passthrough) or its FileArea line carries htick's -nodiz, or the file is not there.
  virtual std::optional<std::string> FileToDescribe(std::string_view areaTag,
                                                    std::string_view fileName) = 0;
};

class ArchiveDescriptions : public DescriptionSource {
 public:
  explicit ArchiveDescriptions(AreaFiles& areas) : areas_(areas) {}
  // The member as ReadDescriptionMember reads it from the file that areas finds; nothing as
  // well when that file cannot be opened or read (a file gone since, refused, damaged).
  std::optional<std::string> MemberText(std::string_view areaTag,
                                        std::string_view fileName) override;

 private:
  AreaFiles& areas_;
};

}  // namespace areas
