/*
 * Turns the command line into the settings of a run, and derives from them how the base directory
 * is used.
 */
#include "renamer/run_settings.h"

#include "renamer/texts.h"
#include "text/fields.h"
#include "text/strings.h"

namespace renamer {

RunSettings SettingsFromArguments(int argc, char** argv, bool dryRun,
                                  const calendar::StartDate& startDate) {
  RunSettings settings;
  settings.basePath = text::AddTrailingBackslash(argv[1]);
  // argc counts the program name, so two masks need argc 4. An old mask given alone leaves the new
  // one at its default.
  settings.oldMask = argc >= 3 ? text::LowerText(argv[2]) : text::Text(DefaultOldMask);
  settings.newMask = argc >= 4 ? text::LowerText(argv[3]) : text::Text(DefaultNewMask);
  settings.dryRun = dryRun;
  settings.startDate = startDate;
  return settings;
}

DirectoryUse DirectoryUseOf(const RunSettings& settings) {
  return settings.dryRun ? DirectoryUse::Read : DirectoryUse::Change;
}

}  // namespace renamer
