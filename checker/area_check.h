#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
    DirectoryRefused,  // the system refuses to show its directory
    Files,             // the file was looked for in the directory
  };
  Area area = Area::NotConfigured;
  // For NotConfigured, DirectoryMissing and DirectoryRefused: the base's first line of that
  // tag or area.
  bool firstInBase = false;
  // For DirectoryRefused: its fault, naming the directory (RefusedDirectoryMessage).
  const char* refusedMessage = nullptr;
  // For DirectoryMissing and Files: the area's tag and directory as the configuration gives
  // them, for the entries that say where the file was looked for.
  std::string_view tag;
  std::string_view directory;
  areas::FoundFile::What file = areas::FoundFile::What::Missing;
  areas::FileFacts facts;  // for a plain file
};

// The texts of a line's findings that say what was found, held by the caller until the
// line's entries are written (a finding points at its message).
struct AreaFindingTexts {
  std::string directoryMissing;
  std::string missing;
  std::string size;
  std::string crc;
};

// The faults of a file line against its area, after the line's own: "Area not configured",
// "Area directory not found: <directory>" and the refused directory's message (no field, the
// base's first line of the tag or area only), "File not found in area <tag>, in <directory>"
// (field 1), "Can't read file: <DOS reason>" (field 1; File Access Denied also where the
// directory would not show the name), "File changed while read" (field 1), "File size differs,
// <size> on disk" (field 3, unless it is -1 or -2 or no size), and from writer version 5 on
// "File CRC differs, <CRC> on disk" (field 6, when it is a valid CRC). The messages that name
// what was found are made in texts.
Findings CheckAreaFile(const text::FieldSplit& split, const AreaFileOutcome& outcome,
                       const RecordContext& context, AreaFindingTexts& texts);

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
  // Notes that a file line of a checked base names area, and records the file it names
  // (none when null).
  void Note(const areas::Area& area, const areas::FoundFile* file);

  // The fault of the line that first names the refused area area in a base.
  const char* RefusedMessage(const areas::Area& area) const;

  // The entries of the /A sweep, in the order of the configuration and of the names: one for
  // every plain file of an area that a checked base names and that no file line records
  // (matched by the file, not its name: a file in two areas' directories is one file, named
  // once, under the first), and one for each such area whose directory cannot be read.
  struct Sweep {
    std::vector<std::string> entries;
    std::size_t unrecorded = 0;  // how many of them are files in no base
  };
  Sweep SweepEntries() const;

 private:
  areas::AreaFiles areas_;
  areas::FileHashing hashing_;
  platform::TypedSpelling baseSpelling_;
  mutable std::mutex lock_;
  std::set<std::string> announced_;
  std::vector<bool> named_;  // by area index
  // The files recorded, by device and number.
  std::set<std::pair<std::uint64_t, std::uint64_t>> recorded_;
  std::vector<std::string> refusedMessages_;  // by area index, for the refused ones
};

// The entry of a file in an area that no base records: "File not in any base  #File: <path>"
// (shown as platform/shown_text.h says) and an empty line (no line of a base stands behind it).
std::string UnrecordedFileEntry(std::string_view path);
// The fault of an area whose directory the system refuses to show: "Can't read area directory
// <path>: File Access Denied".
std::string RefusedDirectoryMessage(std::string_view path);
// The sweep's entry of a directory it could not list (error: the search's DOS number, 5 for a
// directory that may be searched but not read): "Can't read area directory: <DOS reason>
// #File: <directory>" (as the configuration gives it) and an empty line.
std::string UnreadableDirectoryEntry(std::string_view directory, platform::DosError error);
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
  AreaFindingTexts texts_;  // the last line's
};

}  // namespace checker
