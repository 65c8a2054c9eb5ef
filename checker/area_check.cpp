#include "checker/area_check.h"

#include <array>
#include <utility>

#include "checker/check_log.h"
#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/shown_text.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::string_view SessionMark = "------";
constexpr std::uint16_t FirstVersionWithCrc = 5;

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::UpperAscii(c);
  return upper;
}

// The fault of a file that cannot be read, with its DOS reason as the text unit words it. The
// messages are made once, so that a finding can point at its own.
const char* UnreadableMessage(platform::DosError error) {
  static const std::array<std::string, 256> messages = [] {
    std::array<std::string, 256> made;
    for (std::size_t number = 0; number < made.size(); ++number) {
      made[number] = "Can't read file: ";
      made[number].append(text::IoErrorText(static_cast<platform::DosError>(number)).View());
    }
    return made;
  }();
  const auto number = static_cast<std::size_t>(error);
  return messages[number < messages.size() ? number : std::size_t{platform::DosReadFault}].c_str();
}

// The file name of a file line as written in the base: the split's field 1 with its letters
// as they stand, without the quotes of a quoted name.
std::string RecordedName(const text::FieldSplit& asWritten) {
  return std::string(areas::NameAsRecorded(asWritten.Fields(1).View()));
}

// A CRC-32 as a TIC and a base write it: eight upper-case hexadecimal digits.
std::string CrcText(std::uint32_t crc) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string text(8, '0');
  for (std::size_t place = 8; place-- > 0; crc >>= 4) text[place] = Digits[crc & 0xF];
  return text;
}

}  // namespace

Findings CheckAreaFile(const text::FieldSplit& split, const AreaFileOutcome& outcome,
                       const RecordContext& context, AreaFindingTexts& texts) {
  Findings found;
  switch (outcome.area) {
    case AreaFileOutcome::Area::NotConfigured:
      if (outcome.firstInBase) found.Add("Area not configured", 0);
      return found;
    case AreaFileOutcome::Area::DirectoryMissing:
      if (outcome.firstInBase) {
        texts.directoryMissing = "Area directory not found: ";
        platform::AppendShown(texts.directoryMissing, outcome.directory);
        found.Add(texts.directoryMissing.c_str(), 0);
      }
      return found;
    case AreaFileOutcome::Area::DirectoryRefused:
      if (outcome.firstInBase) found.Add(outcome.refusedMessage, 0);
      return found;
    case AreaFileOutcome::Area::Passthrough:
      return found;
    case AreaFileOutcome::Area::Files:
      break;
  }
  switch (outcome.file) {
    case areas::FoundFile::What::Missing:
      texts.missing = "File not found in area ";
      platform::AppendShown(texts.missing, outcome.tag);
      texts.missing.append(", in ");
      platform::AppendShown(texts.missing, outcome.directory);
      found.Add(texts.missing.c_str(), 1);
      return found;
    case areas::FoundFile::What::NotRegular:
    case areas::FoundFile::What::Refused:
      found.Add(UnreadableMessage(platform::DosAccessDenied), 1);
      return found;
    case areas::FoundFile::What::Regular:
      break;
  }
  if (outcome.facts.error != platform::DosOk) {
    found.Add(UnreadableMessage(outcome.facts.error), 1);
    return found;
  }
  // A file being written (a toss under way) has no size or CRC to compare yet.
  if (outcome.facts.changed) {
    found.Add("File changed while read", 1);
    return found;
  }
  // -1 and -2 stand for a size the writer did not know; a size that is no number is a fault
  // of the line already.
  std::int32_t size = 0;
  if (text::TextToLong(split.Fields(3).View(), size) && size >= 0 &&
      static_cast<std::uint64_t>(size) != outcome.facts.size) {
    texts.size = "File size differs, ";
    texts.size.append(std::to_string(outcome.facts.size)).append(" on disk");
    found.Add(texts.size.c_str(), 3);
  }
  // Before writer version 5 a base holds no CRC.
  const text::FieldText crc = split.Fields(6);
  if (context.writerVersion >= FirstVersionWithCrc && IsValidCrc(crc.View())) {
    std::string hex = "$";
    hex.append(crc.View());
    std::int32_t value = 0;
    if (text::TextToLong(hex, value) && static_cast<std::uint32_t>(value) != outcome.facts.crc) {
      texts.crc = "File CRC differs, ";
      texts.crc.append(CrcText(outcome.facts.crc)).append(" on disk");
      found.Add(texts.crc.c_str(), 6);
    }
  }
  return found;
}

AreaCheckRun::AreaCheckRun(const areas::AreaConfig& config, unsigned workers,
                           const platform::TypedSpelling& baseSpelling)
    : areas_(config),
      hashing_(workers),
      baseSpelling_(baseSpelling),
      named_(areas_.Count(), false),
      refusedMessages_(areas_.Count()) {
  for (std::size_t index = 0; index < areas_.Count(); ++index) {
    const areas::Area& area = areas_.At(index);
    if (area.Kind() == areas::AreaKind::DirectoryRefused) {
      refusedMessages_[index] = RefusedDirectoryMessage(area.Defined().path);
    }
  }
}

const char* AreaCheckRun::RefusedMessage(const areas::Area& area) const {
  return refusedMessages_[area.Index()].c_str();
}

void AreaCheckRun::Announce(std::string_view baseName) {
  {
    std::lock_guard hold(lock_);
    if (!announced_.emplace(baseName).second) return;
  }
  // Read as the check reads it; a base that cannot be read here is the check's to report.
  text::TextFile base;
  if (base.ReopenForReading(baseName, baseSpelling_) != platform::DosOk) return;
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  text::Text line;
  for (;;) {
    const text::LineRead got = text::NextLineOrFailure(base, line, text::Comments::Skipped);
    if (got == text::LineRead::End || got == text::LineRead::Failed) break;
    if (line.Empty()) continue;
    const text::FieldSplit split = text::SplitFields(line, text::LetterCase::AsItStands, rules);
    if (split.LastFieldIndex() < 0 || split.Fields(0) == SessionMark) continue;
    const areas::Area* area = areas_.Find(split.Fields(0).View());
    if (area == nullptr || area->Kind() != areas::AreaKind::Files) continue;
    const areas::FoundFile file = areas::FindAreaFile(*area, RecordedName(split));
    if (file.what == areas::FoundFile::What::Regular) hashing_.Ask(file);
  }
  base.Discard();
}

void AreaCheckRun::Note(const areas::Area& area, const areas::FoundFile* file) {
  std::lock_guard hold(lock_);
  named_[area.Index()] = true;
  if (file != nullptr && file->Found() && (file->device != 0 || file->file != 0)) {
    recorded_.emplace(file->device, file->file);
  }
}

AreaCheckRun::Sweep AreaCheckRun::SweepEntries() const {
  Sweep sweep;
  std::set<std::pair<std::uint64_t, std::uint64_t>> named;  // the files named so far
  for (std::size_t index = 0; index < areas_.Count(); ++index) {
    {
      std::lock_guard hold(lock_);
      if (!named_[index]) continue;
    }
    const areas::Area& area = areas_.At(index);
    const areas::AreaListing listing = areas::ListAreaFiles(area);
    if (listing.error != platform::DosOk) {
      sweep.entries.push_back(UnreadableDirectoryEntry(area.Defined().path, listing.error));
      continue;
    }
    for (const areas::FoundFile& file : listing.files) {
      const std::pair<std::uint64_t, std::uint64_t> key(file.device, file.file);
      {
        std::lock_guard hold(lock_);
        if (recorded_.count(key) != 0) continue;
      }
      if (!named.insert(key).second) continue;
      sweep.entries.push_back(UnrecordedFileEntry(area.Directory() + file.entryName));
      ++sweep.unrecorded;
    }
  }
  return sweep;
}

std::string UnrecordedFileEntry(std::string_view path) {
  std::string entry = "File not in any base  #File: ";
  platform::AppendShown(entry, path);
  entry.append("\r\n\r\n");
  return entry;
}

std::string RefusedDirectoryMessage(std::string_view path) {
  std::string message = "Can't read area directory ";
  platform::AppendShown(message, path);
  message.append(": ");
  return message.append(text::IoErrorText(platform::DosAccessDenied).View());
}

std::string UnreadableDirectoryEntry(std::string_view directory, platform::DosError error) {
  std::string entry = "Can't read area directory: ";
  entry.append(text::IoErrorText(error).View());
  entry.append("  #File: ");
  platform::AppendShown(entry, directory);
  entry.append("\r\n\r\n");
  return entry;
}

std::string UnrecordedFilesLine(std::size_t count) {
  std::string line = std::to_string(count);
  line.append(count == 1 ? " file in the areas is in no base; see "
                         : " files in the areas are in no base; see ");
  return line.append(CheckLogName);
}

BaseAreaCheck::BaseAreaCheck(AreaCheckRun& run, std::string_view baseName)
    : run_(run), directoriesReported_(run.Areas().Count(), false) {
  rules_.SetKeepQuotes(true);
  run_.Announce(baseName);
}

Findings BaseAreaCheck::CheckLine(const text::Text& line, const text::FieldSplit& split,
                                  const RecordContext& context, void (*whileWaiting)(void*),
                                  void* waitContext) {
  AreaFileOutcome outcome;
  const areas::Area* area = run_.Areas().Find(split.Fields(0).View());
  if (area == nullptr) {
    outcome.area = AreaFileOutcome::Area::NotConfigured;
    outcome.firstInBase = tagsReported_.insert(Upper(split.Fields(0).View())).second;
    return CheckAreaFile(split, outcome, context, texts_);
  }
  outcome.tag = area->Defined().tag;
  outcome.directory = area->Defined().path;
  switch (area->Kind()) {
    case areas::AreaKind::Passthrough:
      outcome.area = AreaFileOutcome::Area::Passthrough;
      return CheckAreaFile(split, outcome, context, texts_);
    case areas::AreaKind::DirectoryMissing:
    case areas::AreaKind::DirectoryRefused:
      run_.Note(*area, nullptr);
      if (area->Kind() == areas::AreaKind::DirectoryMissing) {
        outcome.area = AreaFileOutcome::Area::DirectoryMissing;
      } else {
        outcome.area = AreaFileOutcome::Area::DirectoryRefused;
        outcome.refusedMessage = run_.RefusedMessage(*area);
      }
      outcome.firstInBase = !directoriesReported_[area->Index()];
      directoriesReported_[area->Index()] = true;
      return CheckAreaFile(split, outcome, context, texts_);
    case areas::AreaKind::Files:
      break;
  }
  outcome.area = AreaFileOutcome::Area::Files;
  const text::FieldSplit asWritten = text::SplitFields(line, text::LetterCase::AsItStands, rules_);
  const areas::FoundFile file = areas::FindAreaFile(*area, RecordedName(asWritten));
  run_.Note(*area, &file);
  outcome.file = file.what;
  if (file.what == areas::FoundFile::What::Regular) {
    outcome.facts = run_.Hashing().Facts(file, whileWaiting, waitContext);
  }
  return CheckAreaFile(split, outcome, context, texts_);
}

}  // namespace checker
