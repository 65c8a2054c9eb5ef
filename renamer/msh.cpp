#include "renamer/msh.h"

#include "calendar/base_mask.h"
#include "calendar/day_numbers.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "renamer/collect.h"
#include "renamer/end_run.h"
#include "renamer/rename_all.h"
#include "renamer/texts.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace renamer {

namespace {

constexpr std::size_t MinNewMaskLength = 6;
constexpr std::size_t MaxNewMaskLength = 8;

}  // namespace

int RunMsh(int argc, char** argv) {
  // The console is started by platform::RunProgram before this runs.
  calendar::RecordStartDate();
  text::StartTextUnit();

  platform::console::WriteLine(BannerLine);
  platform::console::WriteLine();

  // Without an argument msh only tells how to call it; it does not even touch its log.
  if (argc < 2) {
    for (std::string_view line : UsageLines) platform::console::WriteLine(line);
    return 0;
  }

  if (!text::OpenText(LogFileName, RenamerLog, text::ModeAppend)) {
    text::FatalError(12, false, "Can't open log file");
  }
  RenamerLog.WriteLine(LogHeaderLine());
  RenamerLog.Flush();
  Names.emplace();

  const text::Text basePath = text::AddTrailingBackslash(argv[1]);
  const text::Text oldMask = argc >= 3 ? text::LowerText(argv[2]) : text::Text(DefaultOldMask);
  const text::Text newMask = argc >= 4 ? text::LowerText(argv[3]) : text::Text(DefaultNewMask);

  if (oldMask == newMask) EndRun("Old mask and new mask can't be the same.", 1);
  if (newMask.Length() < MinNewMaskLength || newMask.Length() > MaxNewMaskLength) {
    EndRun("New mask length must between 5 and 9 chars", 3);
  }
  if (!calendar::IsValidBaseMask(oldMask)) EndRun("Old mask is not valid", 4);
  if (!calendar::IsValidBaseMask(newMask)) EndRun("New mask is not valid", 5);

  // Held to the end of the run, so that no check or repair of the directory meets a rename.
  platform::DirectoryLock lock;
  if (lock.Take(basePath, platform::LockKind::Exclusive) ==
      platform::DirectoryLock::Outcome::InUse) {
    EndRun(BaseDirectoryInUseMessage(basePath), platform::DosSharingViolation);
  }
  CollectBaseNames(basePath, oldMask, *Names);
  RenameAll(*Names, basePath, oldMask, newMask);
  EndRun("Done.", 0);
}

}  // namespace renamer
