#include "renamer/rename_all.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "calendar/date_picture.h"
#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"
#include "platform/run_end.h"
#include "renamer/end_run.h"
#include "renamer/mask_match.h"
#include "renamer/target_verdict.h"
#include "renamer/texts.h"
#include "text/fields.h"

namespace renamer {

namespace {

// path := basePath + name, reusing path's room.
void SetPath(std::string& path, std::string_view basePath, std::string_view name) {
  path.assign(basePath);
  path.append(name);
}

// The exit code of a run stopped by the target check (the same as for an invalid new mask).
constexpr std::uint8_t TargetRefused = 5;

// The target check: nothing is renamed while any target is taken, so that the run is all or
// nothing for the names that exist before it. A target counts as taken when a file holds it
// (TargetVerdict::Taken), or when a name earlier in the list gives it too: the second rename
// would fail, and the earlier name, perhaps an old copy, would hold the month's base under the
// new mask. A name already so named counts as giving its target; a rename to finish gives none
// of its own, its target being its file already (any other name on that target finds it taken).
// Gives the message of the first name, in list order, that fails either way.
std::optional<text::Text> TargetRefusal(const NameList& names, const RunSettings& settings) {
  const std::string_view basePath = settings.basePath.View();
  const std::string_view oldMask = settings.oldMask.View();
  const std::string_view newMask = settings.newMask.View();
  // Each target, as the host compares names (ignoring ASCII case), with the index of the first
  // name that gives it.
  std::unordered_map<std::string, std::size_t> firstGiving;
  firstGiving.reserve(names.Count());
  std::string from;
  std::string to;
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask, settings.startDate);
    SetPath(from, basePath, stored);
    SetPath(to, basePath, target);
    const TargetVerdict verdict = TargetVerdictOf(stored, target, from, to);
    if (verdict == TargetVerdict::Taken) return TargetExistsMessage(stored, target);
    if (verdict == TargetVerdict::FinishRename) continue;
    const auto [first, isFirst] = firstGiving.try_emplace(text::UpperAsciiText(target).Str(), i);
    if (!isFirst) return SameTargetMessage(stored, target, names.Item(first->second));
  }
  return std::nullopt;
}

// Ends the run by an ending signal that came while a rename was made (the host holds them over
// a rename by link), now that the rename is done and its line written.
void EndByHeldSignal() {
  if (const int signal = platform::RecordedSignal(); signal != 0) {
    platform::EndProgram(128 + signal);
  }
}

}  // namespace

text::Text TargetName(std::string_view storedName, std::string_view oldMask,
                      std::string_view newMask, const calendar::StartDate& start) {
  text::Text target = calendar::FormatDatePicture(
      newMask, calendar::DayFromText(oldMask, NameBeforeDot(storedName), start));
  target += ".kvb";
  return target;
}

std::size_t RenameAll(const NameList& names, const RunSettings& settings, RenamerRun& run) {
  if (const std::optional<text::Text> refusal = TargetRefusal(names, settings)) {
    run.EndRun(*refusal, TargetRefused);
  }
  const std::string_view basePath = settings.basePath.View();
  const std::string_view oldMask = settings.oldMask.View();
  const std::string_view newMask = settings.newMask.View();
  std::string from;
  std::string to;

  run.ShowLine();
  run.ShowLine("Rename files:");
  run.ShowLine();

  std::string line;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < names.Count(); ++i) {
    const std::string_view stored = names.Item(i);
    const text::Text target = TargetName(stored, oldMask, newMask, settings.startDate);
    SetRenameLine(line, stored, target);
    run.Show(line);
    SetPath(from, basePath, stored);
    SetPath(to, basePath, target);
    // Looked at again, as it stands now: in a real run an earlier rename, or another program,
    // may have changed the directory since the check.
    const TargetVerdict verdict = TargetVerdictOf(stored, target, from, to);
    if (verdict == TargetVerdict::AlreadyNamed) {
      run.ShowLine(AlreadyNamedOutcome);
      continue;
    }
    if (settings.dryRun) {
      // The check has refused every target that is taken or that another name gives, so a
      // rename would fail only where an entry of another kind (a subdirectory) holds it.
      const bool wouldRename =
          verdict == TargetVerdict::FinishRename || !platform::LookAtEntry(to).exists;
      if (wouldRename) {
        run.ShowLine();
      } else {
        ++failed;
        run.ShowLine(RenameOutcome(false), RenamerRun::Line::Failure);
      }
      continue;
    }
    // The host's rename never replaces an existing entry, so a target that a subdirectory holds,
    // or that another program made since the check, fails here instead of losing a file. A
    // rename to finish has its file under the target already: only the stored name goes.
    const bool renamed = (verdict == TargetVerdict::FinishRename
                              ? platform::RemoveFile(from)
                              : platform::RenameFile(from, to)) == platform::DosOk;
    if (!renamed) ++failed;
    run.ShowLine(RenameOutcome(renamed),
                 renamed ? RenamerRun::Line::Chatter : RenamerRun::Line::Failure);
    EndByHeldSignal();
  }
  return failed;
}

}  // namespace renamer
