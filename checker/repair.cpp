#include "checker/repair.h"

#include <utility>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_end.h"

namespace checker {

namespace {

constexpr std::string_view EmptyQuotes = "\"\"";

}  // namespace

text::Text ChangeExtension(std::string_view name, std::string_view extension) {
  // Only the last component's dot counts: "..\bases\04.1999.kvb" keeps its directory.
  std::size_t componentStart = name.find_last_of("\\/");
  componentStart = componentStart == std::string_view::npos ? 0 : componentStart + 1;
  std::size_t dot = name.rfind('.');
  std::string_view stem =
      dot != std::string_view::npos && dot >= componentStart ? name.substr(0, dot) : name;
  text::Text result(stem);
  result.Append('.');
  result.Append(extension);
  return result;
}

void NullDescriptionFilter::Piece(std::string_view bytes, std::string& out) {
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
      out.append(replacement_);
      out.append(bytes.substr(1));
      passOn_ = true;
      return;
    }
    out.push_back('"');
  }
  const std::size_t at = bytes.find(EmptyQuotes);
  if (at != std::string_view::npos) {
    out.append(bytes.substr(0, at));
    out.append(replacement_);
    out.append(bytes.substr(at + EmptyQuotes.size()));
    passOn_ = true;
    return;
  }
  heldQuote_ = bytes.back() == '"';
  out.append(heldQuote_ ? bytes.substr(0, bytes.size() - 1) : bytes);
}

void NullDescriptionFilter::EndOfLine(std::string& out) {
  if (heldQuote_) out.push_back('"');
  out.append("\r\n");
  lineStart_ = true;
  passOn_ = false;
  heldQuote_ = false;
}

std::string RepairedLine(std::string_view wholeLine, std::string_view replacement) {
  NullDescriptionFilter filter{std::string(replacement)};
  std::string out;
  filter.Piece(wholeLine, out);
  filter.EndOfLine(out);
  out.resize(out.size() - 2);
  return out;
}

void BaseRepair::Begin(text::TextFile& baseFile, std::string_view baseFileName,
                       std::string_view nullDescText) {
  baseName_ = baseFileName;
  temporaryName_ = ChangeExtension(baseFileName, "kvx");
  std::string replacement(1, '"');
  replacement.append(nullDescText);
  replacement.push_back('"');
  filter_ = NullDescriptionFilter(std::move(replacement));
  told_ = false;
  backupInTheWay_ = false;
  active_ = true;
  signalsHeld_ = std::make_unique<platform::EndingSignalsHeld>();

  if (int created = replacement_.CreateCopy(baseFile.Reader()); created != platform::DosOk) {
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
  // as it is, and so does the base file.
  const int backedUp = replacement_.MakeBackup(temporaryName_.View());
  if (backedUp == platform::DosLockViolation) {
    told_ = true;
    std::string line = "Base file ";
    line.append(baseName_.View()).append(" changed during the repair and was left as it is");
    platform::ReportAndEnd(line, platform::DosLockViolation);
  }
  if (backedUp != platform::DosOk) {
    backupInTheWay_ = backedUp == platform::DosAccessDenied;
    platform::RuntimeError(backedUp, "renaming", baseName_.View());
  }
  baseFile.CopyLinesTo(&copySink_);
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

void BaseRepair::WriteToCopy(const std::string& bytes) {
  if (int written = replacement_.Write(bytes); written != platform::DosOk) {
    platform::RuntimeError(written, "writing", baseName_.View());
  }
}

void BaseRepair::EndByRecordedSignal() const {
  throw platform::RunEnd{128 + platform::RecordedSignal()};
}

void BaseRepair::Finish() {
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
  const int committed = replacement_.Commit();
  if (committed == platform::DosLockViolation) {
    told_ = true;
    std::string line = "Base file ";
    line.append(baseName_.View()).append(" changed during the repair and was left as it is");
    platform::ReportAndEnd(line, platform::DosLockViolation);
  }
  if (replacement_.Committed()) {
    active_ = false;
    signalsHeld_.reset();
  }
  if (committed != platform::DosOk) {
    platform::RuntimeError(committed, replacement_.Committed() ? "flushing" : "closing",
                           baseName_.View());
  }
  // A signal that came while the copy took the base file's place ends the run now.
  if (platform::RecordedSignal() != 0) EndByRecordedSignal();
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
  platform::console::WriteLine(line);
  if (backupInTheWay_) {
    std::string advice;
    advice.append(temporaryName_.View())
        .append(
            " holds the base file as it was before an earlier repair: move it away or "
            "delete it, then run the repair again.");
    platform::console::WriteLine(advice);
  }
}

}  // namespace checker
