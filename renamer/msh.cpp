#include "renamer/msh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "calendar/base_mask.h"
#include "calendar/day_numbers.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "renamer/collect.h"
#include "renamer/end_run.h"
#include "renamer/files_read_by_run.h"
#include "renamer/rename_all.h"
#include "renamer/run_settings.h"
#include "renamer/texts.h"
#include "text/fatal_error.h"
#include "text/long_options.h"
#include "text/text_file.h"

namespace renamer {

namespace {

constexpr std::size_t MinNewMaskLength = 6;
constexpr std::size_t MaxNewMaskLength = 8;

// The end of a completed run under --strict in which a rename failed (or, in a dry run, would
// fail), for a caller such as cron that has only the exit code to go by; vettrix's --strict
// gives the same code for a run that found a fault.
constexpr std::uint8_t StrictRenameFailed = 10;

}  // namespace

int RunMsh(int argc, char** argv) {
  // The console is started by platform::RunProgram before this runs.
  text::SplitCommandLine commandLine = text::TakeLongOptions(argc, argv);
  const std::array<std::string, 2> versionLines = VersionLines();
  if (const std::optional<int> decided = text::DecideLongOptionsFirst(
          "msh", commandLine.longOptions, LongOptions, UsageLines, versionLines)) {
    return *decided;
  }
  const bool dryRun = text::HasLongOption(commandLine.longOptions, "--dry-run");
  const bool strict = text::HasLongOption(commandLine.longOptions, "--strict");
  const bool quiet = text::HasLongOption(commandLine.longOptions, "--quiet");
  const platform::LockWait lockWait = text::LockWaitOf(commandLine.longOptions);

  const calendar::StartDate startDate = calendar::RecordStartDate();

  if (!quiet) {
    platform::console::WriteLine(BannerLine);
    platform::console::WriteLine();
  }

  // Without an argument msh only tells how to call it; it does not even touch its log.
  if (commandLine.Count() < 2) {
    for (std::string_view line : UsageLines) platform::console::WriteLine(line);
    return 0;
  }

  const RunSettings settings =
      SettingsFromArguments(commandLine.Count(), commandLine.Argv(), dryRun, startDate);
  RenamerRun run;
  run.Quiet = quiet;
  // A dry run changes nothing, its log included: it shows what it finds on the console only.
  if (!dryRun) {
    // The log is none of the files the run renames.
    const platform::FilesRead filesRead = FilesReadByRun(settings);
    if (!text::OpenText(LogFileName, platform::TypedSpelling(), run.RenamerLog, text::ModeAppend,
                        &filesRead)) {
      text::FatalError(12, text::ErrorPlace::Task(""), "Can't open log file");
    }
    run.RenamerLog.WriteLine(LogHeaderLine());
    run.RenamerLog.Flush();
  }
  run.Names.emplace();

  const text::Text& oldMask = settings.oldMask;
  const text::Text& newMask = settings.newMask;

  if (oldMask == newMask) run.EndRun("Old mask and new mask can't be the same.", 1);
  if (newMask.Length() < MinNewMaskLength || newMask.Length() > MaxNewMaskLength) {
    run.EndRun("New mask length must between 5 and 9 chars", 3);
  }
  if (!calendar::IsValidBaseMask(oldMask, startDate)) run.EndRun("Old mask is not valid", 4);
  if (!calendar::IsValidBaseMask(newMask, startDate)) run.EndRun("New mask is not valid", 5);

  // Held to the end of the run, so that no check or repair of the directory meets a rename: a
  // dry run only reads the directory, and shares it.
  platform::DirectoryLock lock;
  const platform::LockKind lockKind = DirectoryUseOf(settings) == DirectoryUse::Change
                                          ? platform::LockKind::Exclusive
                                          : platform::LockKind::Shared;
  // The line that says so is for the eye: the log gets only how the run ended.
  const auto sayWaiting = [&] {
    if (quiet || !platform::console::IsTerminal()) return;
    platform::console::WriteLine(BaseDirectoryInUseMessage(settings.basePath).Str() + "; " +
                                 text::WaitingText(lockWait));
    platform::console::Flush();
  };
  if (lock.TakeWaiting(settings.basePath, lockKind, lockWait, sayWaiting) ==
      platform::DirectoryLock::Outcome::InUse) {
    run.EndRun(BaseDirectoryInUseMessage(settings.basePath), platform::DosSharingViolation);
  }
  CollectBaseNames(settings, *run.Names, run);
  const std::size_t failedRenames = RenameAll(*run.Names, settings, run);
  run.EndRun(DoneMessage, strict && failedRenames > 0 ? StrictRenameFailed : 0);
}

}  // namespace renamer
