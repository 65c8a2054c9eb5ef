#include "checker/leftovers.h"

#include <string>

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

const std::vector<std::string> noNames;

void ShowLeftover(std::string_view name, std::string_view what, bool removed) {
  std::string line(removed ? "Removed " : "");
  platform::AppendShown(line, name);
  line.append(", ").append(what).append(", left by an interrupted repair");
  line.append(removed ? "" : " (vettrix /F removes it)");
  platform::console::WriteLine(line);
}

// Removes the copy that the host knows as hostName, shown as name.
void RemoveCopy(const std::string& name, const std::string& hostName) {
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
  const auto found = backupNames_.find({file.device, file.file});
  return found == backupNames_.end() ? noNames : found->second;
}

void RequireWholeName(std::string_view name, std::string_view operation) {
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
    if (remove) {
      RequireWholeName(name, "removing");
      if (platform::DosError removed = platform::RemoveSecondName(baseFile.Reader(), hostName);
          removed != platform::DosOk) {
        platform::RuntimeError(removed, "removing", name);
      }
    }
    ShowLeftover(name, "a second name of the base file itself", remove);
  }
}

void ShowLeftoversOfNoBase(const RepairLeftovers& leftovers) {
  const bool remove = leftovers.ClearAway();
  for (const std::string& copy : leftovers.Copies().CopiesOfNoFile()) {
    const std::string name = leftovers.Directory() + copy;
    const std::string hostName = leftovers.HostDirectory() + copy;
    if (!platform::LookAtEntry(hostName).regular) continue;
    if (remove) RemoveCopy(name, hostName);
    ShowLeftover(name, "an unfinished repaired copy of a base file that is gone", remove);
  }
}

}  // namespace checker
