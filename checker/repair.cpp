#include "checker/repair.h"

#include "platform/file_ops.h"
#include "platform/run_end.h"
#include "text/fields.h"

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

std::string RepairedLine(std::string_view wholeLine, std::string_view replacement) {
  // Comment lines are notes, not records: they go over as they are.
  if (!wholeLine.empty() && wholeLine.front() == ';') return std::string(wholeLine);
  return text::ReplaceFirstInLine(wholeLine, EmptyQuotes, replacement);
}

void BaseRepair::Begin(text::TextFile& baseFile, std::string_view baseFileName,
                       std::string_view nullDescText) {
  baseName_ = baseFileName;
  temporaryName_ = ChangeExtension(baseFileName, "kvx");
  replacement_.assign(1, '"');
  replacement_.append(nullDescText);
  replacement_.push_back('"');
  moved_ = false;
  active_ = true;

  baseFile.Close();
  // The rename never replaces: a temporary file left from an earlier repair stays as it is,
  // and so does the base file.
  int renamed = platform::RenameFile(baseName_.View(), temporaryName_.View());
  if (renamed != 0) {
    active_ = false;
    platform::RuntimeError(renamed, "renaming", baseName_.View());
  }
  moved_ = true;

  int reopened = baseFile.ReopenForReading(temporaryName_.View());
  if (reopened != 0) platform::RuntimeError(reopened, "reading", temporaryName_.View());

  if (!text::OpenText(baseName_.View(), newBase_, text::ModeRewrite)) {
    // OpenText has shown why; the original goes back before the run ends.
    platform::RuntimeError(newBase_.OpenError(), "creating", baseName_.View());
  }
  baseFile.SetLineObserver([this](std::string_view line) { RepairCopy(line); });
}

void BaseRepair::RepairCopy(std::string_view wholeLine) {
  newBase_.WriteLine(RepairedLine(wholeLine, replacement_));
}

void BaseRepair::Finish() {
  newBase_.Close();
  active_ = false;
}

void BaseRepair::Abandon() noexcept {
  if (!active_) return;
  active_ = false;
  newBase_.Discard();
  if (!moved_) return;
  // Without the partial copy the rename back cannot collide with it.
  platform::RemoveFile(baseName_.View());
  platform::RenameFile(temporaryName_.View(), baseName_.View());
}

}  // namespace checker
