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

void FileCheck::CheckLine(const text::Text& line, std::int32_t lineNumber) {
  Check(line, lineNumber, CarriedVersion::Read);
}

bool FileCheck::CheckLineUnlessItNeedsCarriedVersion(const text::Text& line,
                                                     std::int32_t lineNumber) {
  return Check(line, lineNumber, CarriedVersion::Refused);
}

bool FileCheck::Check(const text::Text& line, std::int32_t lineNumber, CarriedVersion carried) {
  // A line of delimiters only holds no record: it is passed over like an empty line, so that
  // a stray blank line does not bury the real faults under invented ones.
  if (line.Empty()) return true;
  const text::FieldSplit split = text::SplitFields(line, true, rules_);
  if (split.LastFieldIndex() < 0) return true;
  const bool sessionLine = split.Fields(0) == SessionMark;
  if (!sessionLine && !state_.versionSet && carried == CarriedVersion::Refused) return false;

  sink_.Totals(Counts(lineNumber));
  const RecordContext context{state_.writerVersion, state_.lastSessionDay, options_};
  if (sessionLine) {
    const SessionVerdict verdict = CheckSessionLine(split, context);
    LogFindings(verdict.findings, split, line, lineNumber);
    state_.lastSessionDay = verdict.context.lastSessionDay;
    state_.writerVersion = verdict.context.writerVersion;
    state_.versionSet = true;
    ++state_.counts.sessions;
  } else {
    ++state_.counts.files;
    LogFindings(CheckFileLine(split, context), split, line, lineNumber);
  }
  return true;
}

void FileCheck::LogFindings(const Findings& findings, const text::FieldSplit& split,
                            const text::Text& line, std::int32_t lineNumber) {
  for (const Finding& finding : findings) {
    const std::string_view field = finding.field > 0 && finding.field <= text::MaxFieldIndex
                                       ? split.Fields(finding.field).View()
                                       : std::string_view();
    sink_.LogFault(
        FaultEntry(finding.message, fileName_, lineNumber, finding.field, field, line.View()),
        fileName_, lineNumber);
    ++state_.counts.errors;
  }
}

FileCounts FileCheck::Counts(std::int32_t lineCount) const {
  FileCounts counts = state_.counts;
  counts.lines = lineCount;
  return counts;
}

}  // namespace checker
