#pragma once

#include <optional>
#include <string>
#include <string_view>

// What --describe asks of the areas for one base file line: the text of the description member
// of the archive that the line records.

namespace areas {

// Whether this build reads archives (libarchive); a build without it has no --describe.
inline constexpr bool ArchivesReadable = KV_READS_ARCHIVES != 0;

// Why the reading of an archive stopped before it could tell whether the archive holds a
// description: a later run may well read it, so the line is left for it.
enum class StoppedFor {
  Time,       // it took longer than one archive may
  Input,      // it read more of the archive than one archive may
  Directory,  // its own header gives a directory larger than is read
  Signal,     // an ending signal was recorded: the run is ending
};

// What the reading of a file's description member found.
struct DescriptionMember {
  std::optional<std::string> bytes;   // the member's bytes, where there is one to read
  std::optional<StoppedFor> stopped;  // set where the reading stopped short (bytes empty then)

  bool operator==(const DescriptionMember&) const = default;
};

class DescriptionSource {
 public:
  virtual ~DescriptionSource() = default;
  // The bytes of the description member (FILE_ID.DIZ, else DESC.SDI) of the file fileName of
  // the area areaTag, the two fields as the line writes them; no bytes when there is none to
  // read, whatever the reason; stopped where the reading was given up, and then the line's
  // empty quotes stay as they are. Memory that cannot be had throws std::bad_alloc.
  virtual DescriptionMember MemberText(std::string_view areaTag, std::string_view fileName) = 0;
};

}  // namespace areas
