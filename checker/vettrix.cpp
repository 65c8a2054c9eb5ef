#include "checker/vettrix.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "areas/area_files.h"
#include "areas/file_hashing.h"
#include "areas/host_config_source.h"
#include "calendar/day_numbers.h"
#include "checker/area_check.h"
#include "checker/base_lock.h"
#include "checker/build_info.h"
#include "checker/command_line.h"
#include "checker/describe_option.h"
#include "checker/files_read_by_run.h"
#include "checker/idle_options.h"
#include "checker/info_screen.h"
#include "checker/options.h"
#include "checker/scan.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "checker/usage.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "platform/shown_text.h"
#include "text/fields.h"
#include "text/long_options.h"
#include "text/text_file.h"
#if KV_READS_ARCHIVES
#include "areas/archive_descriptions.h"
#endif

namespace checker {

namespace {

// The ends of a completed run under --strict, for a caller such as cron that has only the exit
// code to go by.
constexpr int StrictFaultsFound = 10;
constexpr int StrictNoBaseFile = 11;

// The file areas that option (--files, --describe) needs: the configuration that --areas names,
// else FIDOCONFIG, read; or nothing, with one line on the console saying why not (the run then
// ends with RefusedCommandLine, nothing checked). Each line the reader passed over is shown.
std::optional<areas::AreaConfig> ReadAreas(const std::vector<std::string>& longOptions,
                                           std::string_view option) {
  const std::string name = AreaConfigurationName(longOptions);
  if (name.empty()) {
    platform::console::WriteLine(
        std::string("vettrix: ")
            .append(option)
            .append(" needs the file areas: give --areas=FILE or set FIDOCONFIG"));
    return std::nullopt;
  }
  auto read = areas::ReadAreaConfiguration(name);
  if (const auto* failure = std::get_if<areas::ConfigFailure>(&read)) {
    platform::console::WriteLine("vettrix: " + platform::Shown(areas::FailureText(*failure)));
    return std::nullopt;
  }
  auto& config = std::get<areas::AreaConfig>(read);
  for (const std::string& warning : config.warnings) {
    platform::console::WriteLine("vettrix: " + platform::Shown(warning));
  }
  return std::move(config);
}

// The sweep of /A --files: an entry for each file of the areas named that no base records,
// and a line that says how many there were.
void SweepAreas(const AreaCheckRun& areaCheck, CheckLog& log) {
  const AreaCheckRun::Sweep sweep = areaCheck.SweepEntries();
  for (const std::string& entry : sweep.entries) log.Write(entry, CheckLogName, 0);
  if (sweep.unrecorded == 0) return;
  platform::console::WriteLine();
  platform::console::WriteLine(UnrecordedFilesLine(sweep.unrecorded));
}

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
                          describe && !AreaConfigurationName(commandLine.longOptions).empty())) {
    platform::console::WriteLine(*refused);
    return text::RefusedCommandLine;
  }
  if (const std::optional<std::string> refused =
          IdleOptionRefusal(commandLine.longOptions, arguments.SwitchPresent("/F"))) {
    platform::console::WriteLine(*refused);
    return text::RefusedCommandLine;
  }
#if KV_READS_ARCHIVES
  // Loaded only for a run that reads archives, and before anything is shown or read, so that
  // a library that cannot be had refuses the run as a fault of its command line does.
  std::optional<areas::ArchiveLibrary> archiveLibrary;
  if (describe) {
    auto loaded = LoadArchiveLibrary();
    if (const auto* refused = std::get_if<std::string>(&loaded)) {
      platform::console::WriteLine(*refused);
      return text::RefusedCommandLine;
    }
    archiveLibrary.emplace(std::move(std::get<areas::ArchiveLibrary>(loaded)));
  }
#endif
  RunSettings settings;
  settings.StartDate = calendar::RecordStartDate();
  settings.Quiet = text::HasLongOption(commandLine.longOptions, "--quiet");
  settings.Wait = text::LockWaitOf(commandLine.longOptions);
  settings.Unattended = text::HasLongOption(commandLine.longOptions, UnattendedOption.name);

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
  const bool files = text::HasLongOption(commandLine.longOptions, "--files");
  std::optional<areas::AreaConfig> areaConfig;
  if (files || describe) {
    areaConfig = ReadAreas(commandLine.longOptions, files ? "--files" : DescribeOption.name);
    if (!areaConfig) return text::RefusedCommandLine;
  }
  std::unique_ptr<AreaCheckRun> areaCheck;
  if (files) {
    areaCheck = std::make_unique<AreaCheckRun>(*areaConfig, areas::HashingWorkers(),
                                               settings.BasePathAsTyped);
  }
  // Nothing the run writes may be a file it reads.
  const platform::FilesRead filesRead =
      FilesReadByRun(settings, areaConfig ? areaConfig->files : std::vector<std::string>{});
  CheckLog log(&filesRead);
  CheckRun run{settings,
               log,
               {settings.QuietNoCrc, settings.FixNullDesc, settings.StartDate, areaCheck.get()}};
#if KV_READS_ARCHIVES
  // The repair finds each file in its area as the area check does, looking at the areas'
  // directories once for the run.
  std::unique_ptr<areas::AreaFiles> describedAreas;
  std::unique_ptr<areas::ArchiveDescriptions> descriptions;
  std::unique_ptr<ShownDescriptions> shownDescriptions;
  if (describe) {
    if (!areaCheck) describedAreas = std::make_unique<areas::AreaFiles>(*areaConfig);
    descriptions = std::make_unique<areas::ArchiveDescriptions>(
        areaCheck ? areaCheck->Areas() : *describedAreas, *archiveLibrary);
    shownDescriptions = std::make_unique<ShownDescriptions>(*descriptions);
    run.descriptions = shownDescriptions.get();
  }
#endif
  const text::Text lookedFor = settings.BaseFileName;
  // Held to the end of the run: a repair and a rename of the same directory never meet.
  platform::DirectoryLock lock;
  LockBaseDirectory(lock, settings);
  // What interrupted repairs left is cleared away only by a repair that holds the directory.
  run.directoryHeldAlone = lock.Held();
  const bool anyBaseChecked = CheckSelectedBases(run);
  if (areaCheck && settings.CheckAll) SweepAreas(*areaCheck, log);
  log.Close();
  const bool faultsLineShown = settings.Quiet && run.tally.faults > 0;
  if (faultsLineShown) {
    platform::console::WriteLine();
    platform::console::WriteLine(QuietClosingLine(run.tally));
  }
  // What an unattended repair changed, for the mail of the night that changed something; a
  // quiet night that changed nothing stays silent.
  if (settings.Unattended && anyBaseChecked &&
      (!settings.Quiet || run.tally.descriptionsFilled > 0)) {
    if (!faultsLineShown) platform::console::WriteLine();
    platform::console::WriteLine(RepairClosingLine(run.tally, describe));
  }
  if (!strict) return 0;
  if (!anyBaseChecked) {
    platform::console::WriteLine("No base file found: " + platform::Shown(lookedFor.View()));
    return StrictNoBaseFile;
  }
  // The first fault of a run starts the check log afresh, so a run that found one has begun it.
  return log.FirstFault() ? 0 : StrictFaultsFound;
}

}  // namespace checker
