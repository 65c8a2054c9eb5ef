#pragma once

#include <optional>
#include <string>
#include <string_view>

// What --describe asks of the areas for one base file line: the text of the description member
// of the archive that the line records.

namespace areas {

// Whether this build reads archives (libarchive); a build without it has no --describe.
inline constexpr bool ArchivesReadable = KV_READS_ARCHIVES != 0;

class DescriptionSource {
 public:
  virtual ~DescriptionSource() = default;
  // The bytes of the description member (FILE_ID.DIZ, else DESC.SDI) of the file fileName of
  // the area areaTag, the two fields as the line writes them; nothing when there is none to
  // read, whatever the reason.
  virtual std::optional<std::string> MemberText(std::string_view areaTag,
                                                std::string_view fileName) = 0;
};

}  // namespace areas
