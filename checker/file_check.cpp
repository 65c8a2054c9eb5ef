#include "checker/file_check.h"

#include "checker/check_log.h"
#include "checker/record_checks.h"

namespace checker {

namespace {

constexpr std::string_view SessionMark = "------";

}  // namespace

FileCheck::FileCheck(std::string_view fileName, const CheckOptions& options, CheckSink& sink,
                     const CheckState& state)
    : fileName_(fileName), options_(options), sink_(sink), state_(state) {
  // Base file lines are split at the start delimiters, and their fields keep their quotes.
  rules_.SetKeepQuotes(true);
}

bool FileCheck::NeedsCarriedVersion(const text::Text& line) const {
  if (state_.versionSet || line.Empty()) return false;
  const text::FieldSplit split = text::SplitFields(line, true, rules_);
  return split.LastFieldIndex() >= 0 && split.Fields(0) != SessionMark;
}

void FileCheck::CheckLine(const text::Text& line, std::int32_t lineNumber) {
  // A line of delimiters only holds no record: it is passed over like an empty line, so that
  // a stray blank line does not bury the real faults under invented ones.
  if (line.Empty()) return;
  const text::FieldSplit split = text::SplitFields(line, true, rules_);
  lastFieldIndex_ = split.LastFieldIndex();
  if (lastFieldIndex_ < 0) return;
  line_ = &line;
  lineNumber_ = lineNumber;
  const bool sessionLine = split.Fields(0) == SessionMark;
  sink_.Totals(Counts(lineNumber));
  if (sessionLine) {
    CheckSessionLine(*this, split);
    ++state_.counts.sessions;
  } else {
    ++state_.counts.files;
    CheckFileLine(*this, split);
  }
  line_ = nullptr;
}

void FileCheck::LogFault(std::string_view message, int fieldNumber, const text::FieldSplit& split) {
  const std::string_view field = fieldNumber > 0 && fieldNumber <= text::MaxFieldIndex
                                     ? split.Fields(fieldNumber).View()
                                     : std::string_view();
  const std::string_view line = line_ != nullptr ? line_->View() : std::string_view();
  sink_.Fault(FaultEntry(message, fileName_, lineNumber_, fieldNumber, field, line), lineNumber_);
  ++state_.counts.errors;
}

FileCounts FileCheck::Counts(std::int32_t lineCount) const {
  FileCounts counts = state_.counts;
  counts.lines = lineCount;
  return counts;
}

}  // namespace checker
