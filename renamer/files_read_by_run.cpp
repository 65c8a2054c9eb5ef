#include "renamer/files_read_by_run.h"

#include <cstdint>
#include <string>

#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/file_ops.h"
#include "renamer/mask_match.h"

namespace renamer {

platform::FilesRead FilesReadByRun(const RunSettings& settings) {
  constexpr std::uint8_t kEveryFile =
      platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem | platform::AttrArchive;
  const std::string directory(settings.basePath.View());
  platform::FilesRead read;
  platform::DirectorySearch search;
  for (platform::DosError result = search.FindFirst(directory + "*.kvb", kEveryFile);
       result == platform::DosOk; result = search.FindNext()) {
    const std::string& name = search.Entry().name;
    const std::string_view stem = NameBeforeDot(name);
    if (MatchesMask(stem, settings.oldMask.View(), settings.startDate) ||
        MatchesMask(stem, settings.newMask.View(), settings.startDate)) {
      read.AddName(directory + name);
    }
  }
  return read;
}

}  // namespace renamer
