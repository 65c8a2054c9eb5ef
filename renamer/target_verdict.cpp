#include "renamer/target_verdict.h"

#include "platform/entry_facts.h"
#include "renamer/file_exists.h"

namespace renamer {

TargetVerdict TargetVerdictOf(std::string_view storedName, std::string_view targetName,
                              std::string_view fromPath, std::string_view toPath) {
  if (storedName == targetName) return TargetVerdict::AlreadyNamed;
  if (!FileExists(toPath)) return TargetVerdict::Rename;
  // Two entries of one plain file: the stored name goes and the file is whole under its target,
  // as the rename would leave it. A name that differs only in letter case (or, on Windows, a
  // short name) may reach the stored entry itself, which is no second name: removing it would
  // lose the file, so a file of one name never has one. Nor is a symbolic link ever taken for
  // what it names.
  const platform::EntryFacts source = platform::LookAtEntry(fromPath);
  const platform::EntryFacts target = platform::LookAtEntry(toPath);
  if (source.regular && target.regular && source.names > 1 && !source.SameEntryAs(target) &&
      source.SameFileAs(target)) {
    return TargetVerdict::FinishRename;
  }
  return TargetVerdict::Taken;
}

}  // namespace renamer
