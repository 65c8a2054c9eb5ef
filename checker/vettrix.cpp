#include "checker/vettrix.h"

#include <array>
#include <optional>
#include <string>

#include "calendar/day_numbers.h"
#include "checker/base_lock.h"
#include "checker/build_info.h"
#include "checker/command_line.h"
#include "checker/describe_option.h"
#include "checker/info_screen.h"
#include "checker/options.h"
#include "checker/scan.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "checker/usage.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "text/fields.h"
#include "text/long_options.h"
#include "text/text_file.h"

namespace checker {

namespace {

// The ends of a completed run under --strict, for a caller such as cron that has only the exit
// code to go by.
constexpr int StrictFaultsFound = 10;
constexpr int StrictNoBaseFile = 11;

}  // namespace

int RunVettrix(int argc, char** argv) {
  // The console has been started by RunProgram.
  text::SplitCommandLine commandLine = text::TakeLongOptions(argc, argv);
  if (const std::optional<int> refused = RefuseDescribeWithoutArchives(commandLine.longOptions)) {
    return *refused;
  }
  const std::array<std::string, 2> versionLines = VersionLines();
  if (const std::optional<int> decided = text::DecideLongOptionsFirst(
          "vettrix", commandLine.longOptions, LongOptions, UsageLines, versionLines)) {
    return *decided;
  }
  const bool strict = text::HasLongOption(commandLine.longOptions, "--strict");

  const CommandLine arguments(commandLine.Count(), commandLine.Argv());
  const bool describe = text::HasLongOption(commandLine.longOptions, DescribeOption.name);
  if (const std::optional<std::string> refused =
          DescribeRefusal(describe, arguments.SwitchPresent("/F"),
                          describe && AreasConfigured(commandLine.longOptions))) {
    platform::console::WriteLine(*refused);
    return text::RefusedCommandLine;
  }
  RunSettings settings;
  settings.StartDate = calendar::RecordStartDate();
  settings.Quiet = text::HasLongOption(commandLine.longOptions, "--quiet");
  settings.Wait = text::LockWaitOf(commandLine.longOptions);

  if (settings.Quiet) platform::console::KeepWindow();
  platform::console::ClearWindow();
  ShowInfoScreen(arguments);
  ParseOptions(arguments, settings);

  if (!settings.Quiet) {
    platform::console::WriteLine("Vettrix for Kavoria ver. 2.10.DPMI");
    platform::console::WriteLine(MakerNotice()[0]);
  }

  if (arguments.ArgumentCount() == 0) {
    ShowUsage();
    return 0;
  }
  CheckLog log;
  CheckRun run{settings, log, {settings.QuietNoCrc, settings.FixNullDesc, settings.StartDate}};
  const text::Text lookedFor = settings.BaseFileName;
  // Held to the end of the run: a repair and a rename of the same directory never meet.
  platform::DirectoryLock lock;
  LockBaseDirectory(lock, settings);
  // What interrupted repairs left is cleared away only by a repair that holds the directory.
  run.directoryHeldAlone = lock.Held();
  const bool anyBaseChecked = CheckSelectedBases(run);
  if (settings.Quiet && run.tally.faults > 0) {
    platform::console::WriteLine();
    platform::console::WriteLine(QuietClosingLine(run.tally));
  }
  if (!strict) return 0;
  if (!anyBaseChecked) {
    platform::console::WriteLine(std::string("No base file found: ").append(lookedFor.View()));
    return StrictNoBaseFile;
  }
  // The first fault of a run starts the check log afresh, so a run that found one has begun it.
  return log.FirstFault() ? 0 : StrictFaultsFound;
}

}  // namespace checker
