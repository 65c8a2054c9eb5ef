#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "platform/entry_facts.h"
#include "platform/file_replacement.h"
#include "text/text_file.h"

// What a repair killed outright (SIGKILL, a power failure) leaves beside a base file: its copy,
// or the base file under its temporary name as well (a second name of the same file, made
// just before the kill), which a rename of the base by msh then leaves under the old name.
// Neither is a base, and neither may stand in the way of the next repair. Only what is
// provably a repair's own is ever removed: a file of the copy's pattern whose bytes are what a
// repair wrote of its base (ProveRepairCopy), or a second name of a base whose own entry
// holds the same file, so that its bytes stay under the base's name. A file of the pattern
// that is not such a copy (a sysop's own) is named and left alone. An unattended repair that
// replaces an earlier backup makes the new one under a name of its own first: one left so by a
// kill is removed where it is a second name of the base or of its backup, and otherwise named
// and left alone.

namespace checker {

// What interrupted repairs left in the run's base directory, found once for the run, and
// whether this run may clear it away: only a repair that holds the directory's exclusive lock
// may, since without the lock what looks left over may be another repair's work under way.
class RepairLeftovers {
 public:
  // directoryPart: the DOS directory part of the selected base files ("BASES\", or empty), as
  // the texts show it; spelling gives it to the host.
  RepairLeftovers(std::string_view directoryPart, const platform::TypedSpelling& spelling,
                  bool clearAway);

  bool ClearAway() const { return clearAway_; }
  const std::string& Directory() const { return directory_; }
  const std::string& HostDirectory() const { return hostDirectory_; }
  const platform::ReplacementLeftovers& Copies() const { return copies_; }
  const platform::ReplacementLeftovers& Backups() const { return backups_; }
  // The names, as on disk and in byte order, of the entries under a backup name ("*.kvx")
  // that were the same file as file when the run began.
  const std::vector<std::string>& BackupNamesOf(const platform::EntryFacts& file) const;

 private:
  std::string directory_;
  std::string hostDirectory_;
  platform::ReplacementLeftovers copies_;
  platform::ReplacementLeftovers backups_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::string>> backupNames_;
  bool clearAway_;
};

// One line for each thing left beside the base file that baseFile has open (by its name),
// shown after its header. Where the run may clear them away, each is removed as well;
// otherwise the line says that a repair removes it. A file of the copy's pattern that is not
// what a repair wrote of this base gets a line that it was left alone. A removal or a read
// that fails ends the run with the I/O code (run-time error report); so does a name that does
// not fit a text whole (3, as DOS answers for a path it cannot hold).
void ShowRepairLeftovers(const text::TextFile& baseFile, const RepairLeftovers& leftovers);

// One line for each repair copy in the directory whose base file is gone (msh renamed it, or
// it was removed), shown once by a run over the whole directory before its first base; where
// the run may clear them away, each is removed as well. Such a copy is a repair's only where
// the backup name of its base still names a base (the one msh renamed it to) and the copy is
// what a repair wrote of that base; any other gets a line that it was left alone.
void ShowLeftoversOfNoBase(const RepairLeftovers& leftovers);

// Whether the base file that the host knows as baseHostName (shown as baseName) still holds
// the whole of the file at backupHostName (shown as backupName), as the repair that made that
// backup wrote it and as it has been written to since (ProveRepairCopy, CopyReach::AllAndMore).
// A file that cannot be opened proves nothing; a read that fails ends the run with the I/O code
// (run-time error report).
bool IsBackupHeldWhole(std::string_view backupName, const std::string& backupHostName,
                       std::string_view baseName, const std::string& baseHostName);

// Ends the run with "Runtime error 3 <operation> <name>" when name, as the checker built it,
// does not fit the system's text: no cut name is ever written or removed by.
void RequireWholeName(std::string_view name, std::string_view operation);

}  // namespace checker
