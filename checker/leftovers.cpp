#include "checker/leftovers.h"

#include <set>
#include <string>
#include <utility>

#include "checker/repair.h"
#include "checker/repair_copy_proof.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"
#include "text/text.h"

namespace checker {

namespace {

// BackupNamesOf returns a reference, so its empty answer has to outlive the call.
const std::vector<std::string> noNames;

void ShowLeftover(std::string_view name, std::string_view what, bool removed) {
  std::string line(removed ? "Removed " : "");
  platform::AppendShown(line, name);
  line.append(", ").append(what).append(", left by an interrupted repair");
  line.append(removed ? "" : " (vettrix /F removes it)");
  platform::console::WriteLine(line);
}

// A second name of the base file that a killed repair left: its bytes stay under the base's own
// name, so that it may go where the run may clear leftovers away.
void ShowSecondNameOfTheBase(const text::TextFile& baseFile, const std::string& name,
                             const std::string& hostName, bool remove) {
  if (remove) {
    RequireWholeName(name, "removing");
    if (platform::DosError removed = platform::RemoveSecondName(baseFile.Reader(), hostName);
        removed != platform::DosOk) {
      platform::RuntimeError(removed, "removing", name);
    }
  }
  ShowLeftover(name, "a second name of the base file itself", remove);
}

// A file named like a copy that no repair wrote: it stays as it is, whoever runs.
void ShowLeftAlone(std::string_view name) {
  std::string line;
  platform::AppendShown(line, name);
  line.append(", which no repair made, was left alone");
  platform::console::WriteLine(line);
}

class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(platform::ByteFile& file) : file_(file) {}
  long long Read(char* into, std::size_t size) override { return file_.Read(into, size, error_); }
  platform::DosError Error() const { return error_; }

 private:
  platform::ByteFile& file_;
  platform::DosError error_ = platform::DosOk;
};

// A backup that an unattended repair made to replace an earlier one, left by a kill before
// it took that one's place, and which is no name of the base or its backup.
void ShowBackupLeftAlone(std::string_view name, std::string_view why) {
  std::string line;
  platform::AppendShown(line, name);
  line.append(", an unfinished backup ").append(why).append(", was left alone");
  platform::console::WriteLine(line);
}

// Whether the file that the host knows as copyHostName (shown as copyName) holds what a repair
// of the file at baseHostName (shown as baseName) wrote of it, as far as reach says. A file
// that cannot be opened proves nothing; a read that fails ends the run with the I/O code
// (run-time error report).
bool IsRepairCopy(std::string_view copyName, const std::string& copyHostName,
                  std::string_view baseName, const std::string& baseHostName,
                  CopyReach reach = CopyReach::UpToAnywhere) {
  platform::ByteFile copy;
  platform::ByteFile base;
  if (copy.Open(copyHostName) != platform::DosOk || base.Open(baseHostName) != platform::DosOk) {
    return false;
  }
  FileBytes copyBytes(copy);
  FileBytes baseBytes(base);
  switch (ProveRepairCopy(baseBytes, copyBytes, reach)) {
    case CopyProof::Repair:
      return true;
    case CopyProof::NotRepair:
      return false;
    case CopyProof::BaseReadFailed:
      platform::RuntimeError(baseBytes.Error(), "reading", baseName);
    case CopyProof::CopyReadFailed:
      platform::RuntimeError(copyBytes.Error(), "reading", copyName);
  }
  return false;
}

// The base file entry of a copy's name: ".<entry>.vettrix-XXXXXX".
std::string_view EntryOfCopy(std::string_view copy) {
  return copy.substr(1, copy.size() - platform::CopyNameGrowth);
}

// The files that the base files of a directory ("*.kvb") are, found by one search.
std::set<std::pair<std::uint64_t, std::uint64_t>> FilesOfBases(const std::string& hostDirectory) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> files;
  platform::DirectorySearch search;
  for (platform::DosError found = search.FindFirst(hostDirectory + "*.kvb", 0);
       found == platform::DosOk; found = search.FindNext()) {
    const platform::EntryFacts facts = platform::LookAtEntry(hostDirectory + search.Entry().name);
    if (facts.regular) files.insert({facts.device, facts.file});
  }
  return files;
}

// Removes the copy that the host knows as hostName, shown as name.
void RemoveCopy(const std::string& name, const std::string& hostName) {
  // Checked before the removal, so that nothing is removed whose name could not be reported whole.
  RequireWholeName(name, "removing");
  if (platform::DosError removed = platform::RemoveFile(hostName); removed != platform::DosOk) {
    platform::RuntimeError(removed, "removing", name);
  }
}

}  // namespace

RepairLeftovers::RepairLeftovers(std::string_view directoryPart,
                                 const platform::TypedSpelling& spelling, bool clearAway)
    : directory_(directoryPart),
      hostDirectory_(spelling.HostName(directoryPart)),
      copies_(hostDirectory_),
      backups_(hostDirectory_, platform::LeftoverKind::Backup),
      clearAway_(clearAway) {
  // Each backup name is looked at once here, so that finding a base's second names costs a
  // lookup, however many bases and backups the directory holds.
  platform::DirectorySearch search;
  for (platform::DosError found = search.FindFirst(hostDirectory_ + "*.kvx", platform::AttrHidden);
       found == platform::DosOk; found = search.FindNext()) {
    const platform::EntryFacts facts = platform::LookAtEntry(hostDirectory_ + search.Entry().name);
    if (facts.regular) backupNames_[{facts.device, facts.file}].push_back(search.Entry().name);
  }
}

const std::vector<std::string>& RepairLeftovers::BackupNamesOf(
    const platform::EntryFacts& file) const {
  // The map is not changed after construction, so the returned reference holds as long as this
  // object does.
  const auto found = backupNames_.find({file.device, file.file});
  return found == backupNames_.end() ? noNames : found->second;
}

bool IsBackupHeldWhole(std::string_view backupName, const std::string& backupHostName,
                       std::string_view baseName, const std::string& baseHostName) {
  // The backup is the earlier state; the base is what the repair made of it, appended to since.
  return IsRepairCopy(baseName, baseHostName, backupName, backupHostName, CopyReach::AllAndMore);
}

void RequireWholeName(std::string_view name, std::string_view operation) {
  // A name of exactly the maximum length passes; one character more ends the run, and the message
  // shows the name cut to fit.
  if (name.size() > text::MaxTextLength) {
    platform::RuntimeError(platform::DosPathNotFound, operation, text::Text(name).View());
  }
}

void ShowRepairLeftovers(const text::TextFile& baseFile, const RepairLeftovers& leftovers) {
  const bool remove = leftovers.ClearAway();
  const std::string_view directory = platform::DirectoryPart(baseFile.Name().View());
  const std::string_view hostDirectory = platform::DirectoryPart(baseFile.HostName());
  const platform::EntryFacts baseEntry = platform::LookAtEntryOf(baseFile.Reader());
  for (const std::string& copy : leftovers.Copies().CopiesBeside(baseFile.Reader())) {
    const std::string name = std::string(directory).append(copy);
    const std::string hostName = std::string(hostDirectory).append(copy);
    const platform::EntryFacts facts = platform::LookAtEntry(hostName);
    if (!facts.regular || facts.SameEntryAs(baseEntry)) continue;
    if (!IsRepairCopy(name, hostName, baseFile.Name().View(), baseFile.HostName())) {
      ShowLeftAlone(name);
      continue;
    }
    if (remove) RemoveCopy(name, hostName);
    ShowLeftover(name, "an unfinished repaired copy", remove);
  }
  // A second name is the base's only while the base's own entry holds the file that was
  // opened: never one reached through a link, never the base's own entry.
  const platform::EntryFacts openFile = platform::LookAtOpenFile(baseFile.Reader());
  for (const std::string& backup : leftovers.BackupNamesOf(openFile)) {
    const std::string name = std::string(directory).append(backup);
    const std::string hostName = std::string(hostDirectory).append(backup);
    if (!platform::IsSecondName(platform::LookAtEntry(hostName), baseEntry, openFile)) continue;
    ShowSecondNameOfTheBase(baseFile, name, hostName, remove);
  }
  // A backup made to replace the base's earlier one: while it is a second name of the base,
  // or of the backup under the backup name, the file stays whole under that other name.
  const std::string backupHostName = ChangeExtensionWhole(baseFile.HostName(), "kvx");
  for (const std::string& backup : leftovers.Backups().CopiesBeside(baseFile.Reader())) {
    const std::string name = std::string(directory).append(backup);
    const std::string hostName = std::string(hostDirectory).append(backup);
    const platform::EntryFacts facts = platform::LookAtEntry(hostName);
    if (!facts.exists) continue;
    if (platform::IsSecondName(facts, baseEntry, openFile)) {
      ShowSecondNameOfTheBase(baseFile, name, hostName, remove);
      continue;
    }
    const platform::EntryFacts earlier = platform::LookAtEntry(backupHostName);
    if (facts.regular && earlier.regular && !facts.SameEntryAs(earlier) &&
        facts.SameFileAs(earlier)) {
      if (remove) RemoveCopy(name, hostName);
      ShowLeftover(name, "a second name of the base file's backup", remove);
      continue;
    }
    ShowBackupLeftAlone(name, "that names neither the base file nor its backup");
  }
}

void ShowLeftoversOfNoBase(const RepairLeftovers& leftovers) {
  for (const std::string& backup : leftovers.Backups().CopiesOfNoFile()) {
    if (!platform::LookAtEntry(leftovers.HostDirectory() + backup).exists) continue;
    ShowBackupLeftAlone(leftovers.Directory() + backup, "of a base file that is gone");
  }
  const bool remove = leftovers.ClearAway();
  const std::vector<std::string> copies = leftovers.Copies().CopiesOfNoFile();
  if (copies.empty()) return;
  const auto basesFiles = FilesOfBases(leftovers.HostDirectory());
  for (const std::string& copy : copies) {
    const std::string name = leftovers.Directory() + copy;
    const std::string hostName = leftovers.HostDirectory() + copy;
    if (!platform::LookAtEntry(hostName).regular) continue;
    // The base under its backup name, left so by a repair cut short, is still a name of the
    // base (under a new name, where msh renamed it since): the copy is proven against it.
    const std::string backup = ChangeExtensionWhole(EntryOfCopy(copy), "kvx");
    const std::string backupName = leftovers.Directory() + backup;
    const std::string backupHostName = leftovers.HostDirectory() + backup;
    const platform::EntryFacts backupFacts = platform::LookAtEntry(backupHostName);
    if (!backupFacts.regular || !basesFiles.contains({backupFacts.device, backupFacts.file}) ||
        !IsRepairCopy(name, hostName, backupName, backupHostName)) {
      ShowLeftAlone(name);
      continue;
    }
    if (remove) RemoveCopy(name, hostName);
    ShowLeftover(name, "an unfinished repaired copy of a base file that is gone", remove);
  }
}

}  // namespace checker
