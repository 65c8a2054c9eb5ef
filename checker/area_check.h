#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_files.h"
#include "areas/file_hashing.h"
#include "checker/record_checks.h"
#include "platform/dos_name.h"
#include "text/fields.h"
#include "text/text.h"

// The check of the bases against the file areas (--files): every file a base records is in its
// area, whole, and with /A every file of an area that the bases name is recorded. The areas are
// only read.

namespace checker {

// What the run found of the file that a file line records, for the pure rule below.
struct AreaFileOutcome {
  enum class Area {
    NotConfigured,     // the tag names no configured area
    Passthrough,       // the area keeps no files
    DirectoryMissing,  // its directory is not there
    Files,             // the file was looked for in the directory
  };
  Area area = Area::NotConfigured;
  // For NotConfigured and DirectoryMissing: the base's first line of that tag or area.
  bool firstInBase = false;
  areas::FoundFile::What file = areas::FoundFile::What::Missing;
  areas::FileFacts facts;  // for a plain file
};

// The faults of a file line against its area, after the line's own: "Area not configured" and
// "Area directory not found" (field 0, the base's first line of the tag only), "File not found
// in area" (field 1), "Can't read file: <DOS reason>" (field 1), "File size differs" (field 3,
// unless it is -1 or -2 or no size), and from writer version 5 on "File CRC differs" (field 6,
// when it is a valid CRC).
Findings CheckAreaFile(const text::FieldSplit& split, const AreaFileOutcome& outcome,
                       const RecordContext& context);

// The run's side: the areas, the reading of their files, and what the checked bases named and
// recorded. Every check of a base file uses it, on whatever thread.
class AreaCheckRun {
 public:
  // The base files are opened by their names handed to the host in baseSpelling (the run's
  // typed spelling of BasePath).
  AreaCheckRun(const areas::AreaConfig& config, unsigned workers,
               const platform::TypedSpelling& baseSpelling);

  const areas::AreaFiles& Areas() const { return areas_; }
  areas::FileHashing& Hashing() { return hashing_; }

  // Reads the base file baseName once per run, before it is checked, and asks for the facts of
  // every plain area file its lines record, for the workers to read while the base is checked.
  void Announce(std::string_view baseName);
  // Notes that a file line of a checked base names area, and records the entry entryName in it
  // (none when empty).
  void Note(const areas::Area& area, std::string_view entryName);

  // The entries of the /A sweep, one for every plain file of an area that a checked base
  // names and that no file line records, in the order of the configuration and of the names.
  std::vector<std::string> UnrecordedEntries() const;

 private:
  areas::AreaFiles areas_;
  areas::FileHashing hashing_;
  platform::TypedSpelling baseSpelling_;
  mutable std::mutex lock_;
  std::set<std::string> announced_;
  std::vector<bool> named_;                      // by area index
  std::vector<std::set<std::string>> recorded_;  // the entries recorded, by area index
};

// The entry of a file in an area that no base records: "File not in any base  #File: <path>"
// (shown as platform/shown_text.h says) and an empty line (no line of a base stands behind it).
std::string UnrecordedFileEntry(std::string_view path);
// "<count> files in the areas are in no base; see vettrix.log" ("1 file ... is").
std::string UnrecordedFilesLine(std::size_t count);

// The check of one base file's lines against the areas.
class BaseAreaCheck {
 public:
  BaseAreaCheck(AreaCheckRun& run, std::string_view baseName);

  // The faults of the file line line, split as split, against its area. whileWaiting(context)
  // is called now and then while its file is still being read (may be null).
  Findings CheckLine(const text::Text& line, const text::FieldSplit& split,
                     const RecordContext& context, void (*whileWaiting)(void*), void* waitContext);

 private:
  AreaCheckRun& run_;
  text::SplitRules rules_;
  std::set<std::string> tagsReported_;  // upper-cased
  std::vector<bool> directoriesReported_;
};

}  // namespace checker
