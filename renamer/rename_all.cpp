#include "renamer/rename_all.h"

#include <string>

#include "calendar/date_picture.h"
#include "platform/file_ops.h"
#include "renamer/end_run.h"
#include "renamer/file_exists.h"
#include "renamer/mask_match.h"
#include "renamer/texts.h"

namespace renamer {

namespace {

// path := basePath + name, reusing path's room.
void SetPath(std::string& path, std::string_view basePath, std::string_view name) {
  path.assign(basePath);
  path.append(name);
}

}  // namespace

text::Text TargetName(std::string_view storedName, std::string_view oldMask,
                      std::string_view newMask) {
  text::Text target = calendar::FormatDatePicture(
      newMask, calendar::DayFromText(oldMask, NameBeforeDot(storedName)));
  target += ".kvb";
  return target;
}

void RenameAll(const NameList& names, std::string_view basePath, std::string_view oldMask,
               std::string_view newMask) {
  std::string from;
  std::string to;

  // All or nothing for the names taken before the run: nothing moves while any target is taken.
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask);
    SetPath(to, basePath, target);
    if (FileExists(to)) EndRun(TargetExistsMessage(stored, target), 5);
  }

  ShowLine();
  ShowLine("Rename files:");
  ShowLine();

  std::string line;
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask);
    SetRenameLine(line, stored, target);
    Show(line);
    SetPath(from, basePath, stored);
    SetPath(to, basePath, target);
    // The host's rename refuses an existing target, so a name that collides with one renamed
    // just before fails here instead of destroying that file.
    const bool renamed = platform::RenameFile(from, to) == 0;
    ShowLine(RenameOutcome(renamed));
  }
}

}  // namespace renamer
