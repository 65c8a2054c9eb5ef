#include "checker/leftovers.h"

#include <string>

#include "checker/repair.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/run_end.h"

namespace checker {

namespace {

void ShowLeftover(std::string_view name, std::string_view what, bool removed) {
  std::string line(removed ? "Removed " : "");
  line.append(name).append(", ").append(what).append(", left by an interrupted repair");
  line.append(removed ? "" : " (vettrix /F removes it)");
  platform::console::WriteLine(line);
}

}  // namespace

void ShowRepairLeftovers(const text::TextFile& baseFile, const RepairLeftovers& leftovers) {
  const bool remove = leftovers.clearAway;
  const std::string_view directory = platform::DirectoryPart(baseFile.Name().View());
  for (const std::string& copy : leftovers.found.CopiesBeside(baseFile.Reader())) {
    std::string name(directory);
    name.append(copy);
    if (remove) {
      if (int removed = platform::RemoveFile(name); removed != platform::DosOk) {
        platform::RuntimeError(removed, "removing", name);
      }
    }
    ShowLeftover(name, "an unfinished repaired copy", remove);
  }
  const text::Text temporaryName = ChangeExtension(baseFile.Name().View(), "kvx");
  if (platform::IsSameFile(baseFile.Reader(), temporaryName.View())) {
    if (remove) {
      if (int removed = platform::RemoveSecondName(baseFile.Reader(), temporaryName.View());
          removed != platform::DosOk) {
        platform::RuntimeError(removed, "removing", temporaryName.View());
      }
    }
    ShowLeftover(temporaryName.View(), "a second name of the base file itself", remove);
  }
}

}  // namespace checker
