#include "checker/repair.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "areas/description_text.h"
#include "checker/leftovers.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/entry_facts.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"

namespace checker {

namespace {

constexpr std::string_view EmptyQuotes = "\"\"";
constexpr std::string_view SessionMark = "------";
constexpr char kCtrlZ = 26;

}  // namespace

std::string ChangeExtensionWhole(std::string_view name, std::string_view extension) {
  // Only the last component's dot counts: "..\bases\04.1999.kvb" keeps its directory.
  std::size_t componentStart = name.find_last_of("\\/");
  componentStart = componentStart == std::string_view::npos ? 0 : componentStart + 1;
  std::size_t dot = name.rfind('.');
  std::string_view stem =
      dot != std::string_view::npos && dot >= componentStart ? name.substr(0, dot) : name;
  std::string result(stem);
  result.push_back('.');
  result.append(extension);
  return result;
}

text::Text ChangeExtension(std::string_view name, std::string_view extension) {
  return text::Text(ChangeExtensionWhole(name, extension));
}

NullDescriptionFilter::NullDescriptionFilter(std::string replacement,
                                             areas::DescriptionSource* descriptions)
    : replacement_(std::move(replacement)),
      descriptions_(descriptions),
      holding_(descriptions != nullptr) {
  rules_.SetKeepQuotes(true);
}

void NullDescriptionFilter::Piece(std::string_view bytes, std::string& out) {
  if (holding_) {
    if (held_.size() + bytes.size() <= text::MaxTextLength) {
      held_.append(bytes);
      return;
    }
    // Longer than the line the checker reads: no description could keep it within that.
    holding_ = false;
    const std::string held = std::move(held_);
    held_.clear();
    PieceAsItComes(held, out);
  }
  PieceAsItComes(bytes, out);
}

bool NullDescriptionFilter::AreTheDescription(std::string_view line, std::size_t at) const {
  // Field 2 starts at at when what comes before is fields 0 and 1 and a delimiter, no quoted
  // part left open; it is the empty quotes alone when a delimiter or the end follows them.
  const std::string_view before = line.substr(0, at);
  if (before.empty() || !rules_.IsDelimiter(before.back())) return false;
  if (std::count(before.begin(), before.end(), '"') % 2 != 0) return false;
  const std::size_t after = at + EmptyQuotes.size();
  if (after < line.size() && !rules_.IsDelimiter(line[after])) return false;
  const text::FieldSplit fields = text::SplitFields(before, text::LetterCase::AsItStands, rules_);
  return fields.LastFieldIndex() == 1 && fields.Fields(0) != SessionMark;
}

void NullDescriptionFilter::AppendReplacement(std::string& out) {
  // Empty quotes put in the place of empty quotes (an empty NODESCINTIC) change nothing.
  if (replacement_ != EmptyQuotes) ++fills_.filled;
  out.append(replacement_);
}

std::string NullDescriptionFilter::DescribedLine(std::string_view line) {
  if (line.front() == ';') return std::string(line);
  const std::size_t at = line.find(EmptyQuotes);
  if (at == std::string_view::npos) return std::string(line);
  std::string repaired(line.substr(0, at));
  std::string description;
  if (AreTheDescription(line, at)) {
    const text::FieldSplit fields = text::SplitFields(line, text::LetterCase::AsItStands, rules_);
    const areas::DescriptionMember member =
        descriptions_->MemberText(fields.Fields(0), fields.Fields(1));
    // An archive given up on is tried again by a later run: its empty quotes stay.
    if (member.stopped) return std::string(line);
    if (member.bytes) {
      // The line grows by the description alone: its quotes are there already.
      description = areas::DescriptionText(*member.bytes, text::MaxTextLength - line.size());
    }
  }
  if (description.empty()) {
    AppendReplacement(repaired);
  } else {
    ++fills_.filled;
    ++fills_.fromArchives;
    repaired.append(1, '"').append(description).append(1, '"');
  }
  repaired.append(line.substr(at + EmptyQuotes.size()));
  return repaired;
}

void NullDescriptionFilter::PieceAsItComes(std::string_view bytes, std::string& out) {
  if (bytes.empty()) return;
  if (lineStart_) {
    lineStart_ = false;
    // Comment lines are notes, not records: they go over as they are.
    passOn_ = bytes.front() == ';';
  }
  if (passOn_) {
    out.append(bytes);
    return;
  }
  if (heldQuote_) {
    heldQuote_ = false;
    if (bytes.front() == '"') {
      AppendReplacement(out);
      out.append(bytes.substr(1));
      passOn_ = true;
      return;
    }
    out.push_back('"');
  }
  const std::size_t at = bytes.find(EmptyQuotes);
  if (at != std::string_view::npos) {
    out.append(bytes.substr(0, at));
    AppendReplacement(out);
    out.append(bytes.substr(at + EmptyQuotes.size()));
    passOn_ = true;
    return;
  }
  heldQuote_ = bytes.back() == '"';
  out.append(heldQuote_ ? bytes.substr(0, bytes.size() - 1) : bytes);
}

void NullDescriptionFilter::EndOfLine(std::string& out) {
  EndWithoutLineEnd(out);
  out.append("\r\n");
}

void NullDescriptionFilter::EndWithoutLineEnd(std::string& out) {
  if (!held_.empty()) out.append(DescribedLine(held_));
  held_.clear();
  holding_ = descriptions_ != nullptr;
  if (heldQuote_) out.push_back('"');
  lineStart_ = true;
  passOn_ = false;
  heldQuote_ = false;
}

void BaseRepair::Begin(text::TextFile& baseFile, std::string_view baseFileName,
                       std::string_view nullDescText, platform::DirectoryHold hold,
                       areas::DescriptionSource* descriptions, RepairMode mode) {
  baseName_ = baseFileName;
  mode_ = mode;
  const std::string temporaryName = ChangeExtensionWhole(baseFileName, "kvx");
  temporaryName_ = temporaryName;
  temporaryHostName_ = ChangeExtensionWhole(baseFile.HostName(), "kvx");
  std::string replacement(1, '"');
  replacement.append(nullDescText);
  replacement.push_back('"');
  filter_ = NullDescriptionFilter(std::move(replacement), descriptions);
  told_ = false;
  backupInTheWay_ = false;
  markAt_ = -1;
  afterMark_ = 0;
  onlyPadding_ = true;
  active_ = true;
  signalsHeld_ = std::make_unique<platform::EndingSignalsHeld>();

  // The base file is moved to its temporary name first, which DOS refuses for a name it
  // cannot hold: no cut name is ever made or compared.
  if (temporaryName.size() > text::MaxTextLength) {
    platform::RuntimeError(platform::DosPathNotFound, "renaming", baseName_.View());
  }
  // Only a plain file under its one name is replaced: the copy that takes its place would
  // turn a link into a plain file, or leave the file's other names on the old content, which
  // the informer would go on writing to and no check would read.
  const platform::EntryFacts base = platform::LookAtEntryOf(baseFile.Reader());
  if (platform::LookAtEntry(temporaryHostName_).SameEntryAs(base)) {
    Refuse(std::string("its backup name ").append(temporaryName_.View()).append(" is its own"));
  }
  if (base.symbolicLink) Refuse("it is a symbolic link, which the repair would replace");
  if (!base.regular) Refuse("it is not a plain file");
  if (base.names > 1) {
    Refuse("it has " + std::to_string(base.names) +
           " names (hard links), and the repair would give only this one its new content");
  }
  if (!base.SameFileAs(platform::LookAtOpenFile(baseFile.Reader()))) {
    EndAsChanged();
  }
  const platform::EarlierBackup earlier =
      mode_ == RepairMode::Unattended && IsEarlierBackupHeld(baseFile, base)
          ? platform::EarlierBackup::Replaced
          : platform::EarlierBackup::Kept;

  const platform::DosError created =
      baseName_.Length() + platform::CopyNameGrowth > text::MaxTextLength
          ? platform::DosPathNotFound
          : replacement_.CreateCopy(baseFile.Reader());
  if (created != platform::DosOk) {
    // Shown as the open of the new base file showed it; the base file is not touched.
    text::ShowOpenFailure(baseName_.View(), created);
    platform::RuntimeError(created, "creating", baseName_.View());
  }
  if (replacement_.TakeOwnerAndMode() != platform::DosOk) {
    std::string line = "Can't give the repaired copy of ";
    line.append(baseName_.View()).append(" the owner and group of the base file");
    platform::ReportAndEnd(line, platform::DosAccessDenied);
  }
  // The temporary name is never taken over: a file left under it by an earlier repair stays
  // as it is, and so does the base file; only unattended, one that the base still holds whole
  // gives way to the new backup, when the copy takes the base's place.
  const platform::DosError backedUp = replacement_.MakeBackup(temporaryHostName_, hold, earlier);
  if (backedUp == platform::DosLockViolation) {
    EndAsChanged();
  }
  if (backedUp != platform::DosOk && !replacement_.RefusedWhy().empty()) {
    Refuse(replacement_.RefusedWhy());
  }
  if (backedUp != platform::DosOk && replacement_.NeedsDirectoryHeld()) {
    std::string line = "Can't keep ";
    line.append(baseName_.View())
        .append(" as ")
        .append(temporaryName_.View())
        .append(
            ": its file system keeps no links and renames nothing without replacing, "
            "which is safe only in a base directory that this run holds locked");
    platform::ReportAndEnd(line, platform::DosAccessDenied);
  }
  if (backedUp != platform::DosOk) {
    backupInTheWay_ = backedUp == platform::DosAccessDenied;
    platform::RuntimeError(backedUp, "renaming", baseName_.View());
  }
  baseFile.CopyLinesTo(&copySink_);
}

bool BaseRepair::IsEarlierBackupHeld(const text::TextFile& baseFile,
                                     const platform::EntryFacts& baseEntry) const {
  const platform::EntryFacts backup = platform::LookAtEntry(temporaryHostName_);
  // A second name of the base is what a repair cut short left: no backup of an earlier state.
  if (!backup.regular || backup.SameFileAs(baseEntry)) return false;
  return IsBackupHeldWhole(temporaryName_.View(), backup.hostPath, baseName_.View(),
                           baseFile.HostName());
}

void BaseRepair::EndAsChanged() {
  told_ = true;
  std::string line = "Base file ";
  line.append(baseName_.View()).append(" changed during the repair and was left as it is");
  platform::ReportAndEnd(line, platform::DosLockViolation);
}

void BaseRepair::Refuse(std::string_view why) {
  std::string line = "Can't repair base file ";
  line.append(baseName_.View()).append(": ").append(why);
  platform::ReportAndEnd(line, platform::DosAccessDenied);
}

void BaseRepair::Piece(std::string_view bytes) {
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
  repaired_.clear();
  filter_.Piece(bytes, repaired_);
  WriteToCopy(repaired_);
}

void BaseRepair::EndOfLine() {
  repaired_.clear();
  filter_.EndOfLine(repaired_);
  WriteToCopy(repaired_);
}

void BaseRepair::EndAtMark(std::int64_t markAt) {
  // The text before the mark is the check's last line, repaired as it was checked; the line
  // goes on after the mark, so it gets no line end.
  repaired_.clear();
  filter_.EndWithoutLineEnd(repaired_);
  WriteToCopy(repaired_);
  markAt_ = markAt;
  afterMark_ = -1;
}

void BaseRepair::AfterMark(std::string_view bytes) {
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
  NoteAfterMark(bytes);
  if (platform::DosError written = replacement_.Write(bytes); written != platform::DosOk) {
    platform::RuntimeError(written, "writing", baseName_.View());
  }
}

void BaseRepair::NoteAfterMark(std::string_view bytes) {
  afterMark_ += static_cast<std::int64_t>(bytes.size());
  if (onlyPadding_) {
    onlyPadding_ = std::all_of(bytes.begin(), bytes.end(),
                               [](char c) { return c == kCtrlZ || c == '\r' || c == '\n'; });
  }
}

void BaseRepair::ShowWhatFollowsTheMark() const {
  if (afterMark_ <= 0 || onlyPadding_) return;
  std::string line;
  platform::AppendShown(line, baseName_.View());
  line.append(" holds ").append(std::to_string(afterMark_));
  line.append(afterMark_ == 1 ? " byte" : " bytes");
  line.append(" after its end-of-file mark (Ctrl-Z), copied as ");
  line.append(afterMark_ == 1 ? "it is" : "they are").append(" and not checked");
  platform::console::WriteLine(line);
}

void BaseRepair::WriteToCopy(const std::string& bytes) {
  if (platform::DosError written = replacement_.Write(bytes); written != platform::DosOk) {
    platform::RuntimeError(written, "writing", baseName_.View());
  }
}

void BaseRepair::EndByRecordedSignal() const {
  throw platform::RunEnd{128 + platform::RecordedSignal()};
}

void BaseRepair::Finish() {
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
  if (mode_ == RepairMode::Unattended && filter_.Fills().filled == 0 &&
      !filter_.HoldsEmptyQuotes()) {
    // Nothing changed: the base file keeps its bytes and its entry, and gets no backup.
    Abandon();
    if (platform::RecordedSignal() != 0) EndByRecordedSignal();
    return;
  }
  const platform::DosError committed = replacement_.Commit();
  if (committed == platform::DosLockViolation) {
    EndAsChanged();
  }
  if (committed != platform::DosOk) {
    platform::RuntimeError(committed, replacement_.Committed() ? "flushing" : "closing",
                           baseName_.View());
  }
  // The signals stay held until what came late is in the new base as well.
  CarryLateRecords();
  if (platform::DosError closed = replacement_.CloseReplaced(); closed != platform::DosOk) {
    platform::RuntimeError(closed, "closing", baseName_.View());
  }
  active_ = false;
  signalsHeld_.reset();
  ShowWhatFollowsTheMark();
  // A signal that came while the copy took the base file's place ends the run now.
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
}

void BaseRepair::CarryLateRecords() {
  // A writer that opened the base before the copy took its name may still have appended to
  // it, after the check that let the copy in: what it wrote is carried over, repaired, as the
  // lines were. A writer that goes on through its old descriptor is followed a while.
  constexpr int kMostRounds = 100;
  constexpr std::size_t kChunk = 64 * 1024;
  std::string chunk;
  std::string carried;
  platform::LateGrowth growth;
  std::int64_t from = -1;
  bool afterCarriageReturn = false;
  for (int round = 0; round < kMostRounds; ++round) {
    if (platform::DosError found = replacement_.FindLateGrowth(growth); found != platform::DosOk) {
      platform::RuntimeError(found, "reading", baseName_.View());
    }
    if (from < 0) {
      from = growth.checkedSize;
      // A CR LF cut by the check: its LF is no line of its own.
      char last = 0;
      platform::DosError error = platform::DosOk;
      afterCarriageReturn =
          from > 0 && replacement_.ReadOriginal(from - 1, &last, 1, error) == 1 && last == '\r';
    }
    if (growth.originalSize <= from) break;
    if (platform::DosError kept = replacement_.KeepInBackup(from, growth.originalSize);
        kept != platform::DosOk) {
      platform::RuntimeError(kept, "writing", temporaryName_.View());
    }
    if (growth.replacedGrew) {
      // The informer wrote to the new base as well: what it wrote to the old one cannot be
      // put in order with that, and stays where it is.
      told_ = true;
      std::string line = "The records after byte ";
      line.append(std::to_string(from))
          .append(" of ")
          .append(temporaryName_.View())
          .append(" were appended during the replace and are there only");
      platform::ReportAndEnd(line, platform::DosLockViolation);
    }
    while (from < growth.originalSize) {
      chunk.resize(static_cast<std::size_t>(
          std::min(static_cast<std::int64_t>(kChunk), growth.originalSize - from)));
      platform::DosError error = platform::DosOk;
      const long long got = replacement_.ReadOriginal(from, chunk.data(), chunk.size(), error);
      if (got < 0) platform::RuntimeError(error, "reading", baseName_.View());
      if (got == 0) break;
      carried.clear();
      const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
      if (markAt_ >= 0) {
        // After the end-of-file mark nothing is a line: it goes over as it came.
        NoteAfterMark(bytes);
        carried.append(bytes);
      } else {
        CutIntoLines(bytes, from, afterCarriageReturn, carried);
      }
      if (platform::DosError appended = replacement_.AppendToReplaced(carried);
          appended != platform::DosOk) {
        platform::RuntimeError(appended, "writing", baseName_.View());
      }
      from += got;
    }
  }
  // A last line without its end goes over as it is.
  carried.clear();
  filter_.EndWithoutLineEnd(carried);
  if (carried.empty()) return;
  if (platform::DosError appended = replacement_.AppendToReplaced(carried);
      appended != platform::DosOk) {
    platform::RuntimeError(appended, "writing", baseName_.View());
  }
}

void BaseRepair::CutIntoLines(std::string_view bytes, std::int64_t from, bool& afterCarriageReturn,
                              std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (afterCarriageReturn) {
      afterCarriageReturn = false;
      if (bytes[at] == '\n') {
        ++at;
        continue;
      }
    }
    std::size_t stop = at;
    while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n' &&
           bytes[stop] != kCtrlZ) {
      ++stop;
    }
    filter_.Piece(bytes.substr(at, stop - at), out);
    if (stop == bytes.size()) return;
    if (bytes[stop] == kCtrlZ) {
      // The end of the file's text, as the reader takes it: the text before the mark is its
      // last line, and the mark and what follows go over as they came.
      filter_.EndWithoutLineEnd(out);
      markAt_ = from + static_cast<std::int64_t>(stop);
      afterMark_ = -1;
      NoteAfterMark(bytes.substr(stop));
      out.append(bytes.substr(stop));
      return;
    }
    filter_.EndOfLine(out);
    afterCarriageReturn = bytes[stop] == '\r';
    at = stop + 1;
  }
}

void BaseRepair::Abandon() noexcept {
  if (!active_) return;
  active_ = false;
  replacement_.Abandon();
  signalsHeld_.reset();
}

void BaseRepair::ShowWhatWasLeft() const {
  if (told_ || replacement_.Committed()) return;
  std::string line = "Base file ";
  line.append(baseName_.View()).append(" was left as it was.");
  platform::console::WriteLine(platform::Shown(line));
  if (backupInTheWay_) {
    std::string advice;
    advice.append(temporaryName_.View())
        .append(
            " holds the base file as it was before an earlier repair: move it away or "
            "delete it, then run the repair again.");
    platform::console::WriteLine(platform::Shown(advice));
  }
}

}  // namespace checker
