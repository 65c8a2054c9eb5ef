#pragma once

#include <string_view>

namespace renamer {

// What the target check finds a stored name's target to be, and so what its rename does.
enum class TargetVerdict {
  // No file holds the target: the name is renamed. A directory there, or a symbolic link to
  // one, passes too; the host then refuses the rename, shown with " Error!".
  Rename,
  // The target is the stored name itself, byte for byte (new names that still follow the old
  // mask, after a run that was stopped): nothing to rename, the name is passed over.
  AlreadyNamed,
  // The target is a second name of the stored name's own plain file, as a rename by link that
  // was stopped between its two steps leaves it: removing the stored name finishes it.
  FinishRename,
  // A file holds the target, or a symbolic link to anything but a directory, or to nothing:
  // the run is refused.
  Taken,
};

// The verdict on storedName, found at fromPath, whose target targetName is found at toPath.
TargetVerdict TargetVerdictOf(std::string_view storedName, std::string_view targetName,
                              std::string_view fromPath, std::string_view toPath);

}  // namespace renamer
