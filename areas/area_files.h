#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/fidoconfig.h"
#include "platform/dos_error.h"

// The file areas as a run finds them on disk, and the files in them: an area by its tag, a
// file by the name a record gives it, its size and CRC. Nothing in an area is ever created,
// changed or locked: the areas are only read.
//
// Reading them, for any caller (the check of the bases, the reading of archives):
//   const auto read = areas::ReadAreaConfiguration(name);  // areas/host_config_source.h
//   areas::AreaFiles files(std::get<areas::AreaConfig>(read));
//   if (const areas::Area* area = files.Find(tag); area && area->Kind() == AreaKind::Files) {
//     const areas::FoundFile found = areas::FindAreaFile(*area, name);
//     if (found.Found()) facts = areas::ReadFileFacts(found.hostPath, buffer);
//   }

namespace areas {

enum class AreaKind {
  Files,             // its directory is there
  Passthrough,       // it keeps no files
  DirectoryMissing,  // its directory is not there (or is no directory)
  // The system refuses to show its directory: the way to it, or the directory itself, may not
  // be searched (its files may well be there).
  DirectoryRefused,
};

// One configured area, its directory looked at once.
class Area {
 public:
  // The area as defined, its directory looked at now.
  Area(FileArea defined, std::size_t index);
  Area(FileArea defined, std::size_t index, AreaKind kind);
  const FileArea& Defined() const { return defined_; }
  // Its place in the configuration (0 for the first area), for a caller's own tables.
  std::size_t Index() const { return index_; }
  AreaKind Kind() const { return kind_; }
  // The directory as a DOS name ending in a separator, to which a file's name is added.
  const std::string& Directory() const { return directory_; }

 private:
  FileArea defined_;
  std::size_t index_;
  AreaKind kind_;
  std::string directory_;
};

class AreaFiles {
 public:
  // Looks at every area's directory once.
  explicit AreaFiles(const AreaConfig& config);
  AreaFiles(const AreaFiles&) = delete;
  AreaFiles& operator=(const AreaFiles&) = delete;

  // The area whose tag is tag in any letter case; null when none is configured.
  const Area* Find(std::string_view tag) const;
  std::size_t Count() const { return areas_.size(); }
  const Area& At(std::size_t index) const { return areas_[index]; }

 private:
  std::vector<Area> areas_;
  std::map<std::string, std::size_t> byTag_;  // the tags upper-cased
};

// A file that a record names, looked for in its area.
struct FoundFile {
  enum class What {
    Missing,     // no entry of that name (nor a name that could be one: "../x", "a/b")
    Regular,     // a plain file, or a symbolic link, read through (to a plain file, or refused)
    NotRegular,  // a directory, device, FIFO or socket where the file should be
    // Not found where the system refused to show the directory it would be in (a directory
    // that may be searched for an exact name but not read): it may well be there.
    Refused,
  };
  What what = What::Missing;
  std::string hostPath;    // the entry found, by the program's name rules
  std::string entryName;   // its name as on disk
  std::uint64_t size = 0;  // a plain file's size when it was looked at
  bool symbolicLink = false;
  // The file the entry names (through a link, its target's): two entries of one file, in one
  // area or two, have the same. 0 and 0 where it could not be looked at.
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool Found() const { return what == What::Regular || what == What::NotRegular; }
};

// The name of a file as a base line records it in field 1: without the quotes that may stand
// around it.
std::string_view NameAsRecorded(std::string_view field);

// Looks for name in area's directory by the program's name rules: the exact case first, then
// any case. A name holding a separator, or "." or "..", names no file of the area; one that is
// not found where the system refused to read the directory is Refused.
FoundFile FindAreaFile(const Area& area, std::string_view name);

// The size and CRC-32 of a file, read to its end once.
struct FileFacts {
  platform::DosError error = platform::DosOk;  // why it could not be read whole
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  // It changed while it was read (grew, shrank, or was written): size and crc are of no one
  // state of it.
  bool changed = false;
};

// Reads the plain file hostPath from start to end through buffer (its size is the piece read
// at once), giving its facts as read; each piece read is added to bytesRead as it comes (for
// a display of progress; may be null). It reads no more than the size the file had when it
// was opened, so a file that keeps growing is not read for ever; one whose size or time of
// change is not the same after the read as before it, or that ends sooner, is changed.
FileFacts ReadFileFacts(const std::string& hostPath, std::span<char> buffer,
                        void (*bytesRead)(void* context, std::size_t count) = nullptr,
                        void* context = nullptr);

// The plain files of area's directory as its sweep reads them: names as on disk in byte
// order, names beginning with a dot and the tosser's FILES.BBS (any case) left out, and
// every entry that is not a plain file (a symbolic link among them) passed over; error is the
// search's when the directory could not be read (5: the system refused to show it).
struct AreaListing {
  platform::DosError error = platform::DosOk;
  std::vector<FoundFile> files;
};
AreaListing ListAreaFiles(const Area& area);

}  // namespace areas
