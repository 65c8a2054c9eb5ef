#include "renamer/collect.h"

#include <cstdint>
#include <string>

#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/file_ops.h"
#include "renamer/end_run.h"
#include "renamer/mask_match.h"
#include "renamer/texts.h"

namespace renamer {

namespace {

// Every kind of entry but subdirectories: hidden and read-only base files are renamed too.
constexpr std::uint8_t WantedAttributes = platform::AttrReadOnly | platform::AttrHidden |
                                          platform::AttrSystem | platform::AttrVolume |
                                          platform::AttrArchive;

// The exit code with which the run time refused a collection grown past its limit.
constexpr std::uint8_t CollectionOverflow = 214;

}  // namespace

void CollectBaseNames(const RunSettings& settings, NameList& names, RenamerRun& run) {
  const std::string_view basePath = settings.basePath.View();
  const std::string_view oldMask = settings.oldMask.View();
  // Built whole rather than as a bounded text: a cut pattern would lose ".kvb" and let other
  // files through.
  std::string pattern(basePath);
  pattern.append("*.kvb");

  platform::DirectorySearch search;
  // Whatever ends the search (no more entries, a missing directory) ends the collection.
  for (platform::DosError result = search.FindFirst(pattern, WantedAttributes);
       result == platform::DosOk; result = search.FindNext()) {
    const std::string& name = search.Entry().name;
    if (!MatchesMask(NameBeforeDot(name), oldMask, settings.startDate)) continue;
    if (!names.AddName(name))
      run.EndRun(TooManyNamesMessage(oldMask, basePath), CollectionOverflow);
  }
  if (names.Count() == 0) run.EndRun(NoFileMessage(oldMask, basePath), 2);
}

}  // namespace renamer
