#include "renamer/rename_all.h"

#include <cstdint>
#include <set>
#include <string>

#include "calendar/date_picture.h"
#include "platform/file_ops.h"
#include "renamer/end_run.h"
#include "renamer/file_exists.h"
#include "renamer/mask_match.h"
#include "renamer/texts.h"
#include "text/fields.h"

namespace renamer {

namespace {

// path := basePath + name, reusing path's room.
void SetPath(std::string& path, std::string_view basePath, std::string_view name) {
  path.assign(basePath);
  path.append(name);
}

// The renames of a dry run, foreseen as the host would take them. The target check has refused
// every target that exists as a file, so a rename fails where an entry of another kind holds
// its target (a subdirectory), or where a rename before it took the target. The host refuses a
// target that exists in any letter case, so targets are compared ignoring case.
class DryRenames {
 public:
  // Whether renaming to the path `to`, whose last part is target, would succeed; one that would
  // takes its target.
  bool WouldSucceed(const std::string& to, std::string_view target) {
    std::uint8_t attributes = 0;
    if (platform::GetAttributes(to, attributes) == 0) return false;
    return taken_.insert(text::UpperAsciiText(target).Str()).second;
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

text::Text TargetName(std::string_view storedName, std::string_view oldMask,
                      std::string_view newMask, const calendar::StartDate& start) {
  text::Text target = calendar::FormatDatePicture(
      newMask, calendar::DayFromText(oldMask, NameBeforeDot(storedName), start));
  target += ".kvb";
  return target;
}

void RenameAll(const NameList& names, const RunSettings& settings, RenamerRun& run) {
  const std::string_view basePath = settings.basePath.View();
  const std::string_view oldMask = settings.oldMask.View();
  const std::string_view newMask = settings.newMask.View();
  std::string from;
  std::string to;

  // All or nothing for the names taken before the run: nothing moves while any target is taken.
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask, settings.startDate);
    SetPath(to, basePath, target);
    if (FileExists(to)) run.EndRun(TargetExistsMessage(stored, target), 5);
  }

  run.ShowLine();
  run.ShowLine("Rename files:");
  run.ShowLine();

  std::string line;
  DryRenames dryRenames;
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask, settings.startDate);
    SetRenameLine(line, stored, target);
    run.Show(line);
    SetPath(to, basePath, target);
    if (settings.dryRun) {
      if (dryRenames.WouldSucceed(to, target)) {
        run.ShowLine();
      } else {
        run.ShowLine(RenameOutcome(false), RenamerRun::Line::Failure);
      }
      continue;
    }
    SetPath(from, basePath, stored);
    // The host's rename refuses an existing target, so a name that collides with one renamed
    // just before fails here instead of destroying that file.
    const bool renamed = platform::RenameFile(from, to) == 0;
    run.ShowLine(RenameOutcome(renamed),
                 renamed ? RenamerRun::Line::Chatter : RenamerRun::Line::Failure);
  }
}

}  // namespace renamer
