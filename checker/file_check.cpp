#include "checker/file_check.h"

#include <optional>

#include "areas/file_hashing.h"
#include "checker/area_check.h"
#include "checker/check_log.h"
#include "checker/record_checks.h"
#include "checker/session_line_screen.h"

namespace checker {

namespace {

constexpr std::string_view SessionMark = "------";
// Every so many lines passed by the screen, the totals line is drawn: the display moves, on a
// terminal that shows it a few times a second. Against a drawing for each line: 0.95 of
// vettrix /A's time on one processor (paired medians of 25 over the bench corpus).
constexpr std::int32_t kScreenedLinesBetweenTotals = 512;

struct Waiting {
  CheckSink& sink;
  AreaCheckRun& areas;
};

void ShowWaiting(void* context) {
  const auto& waiting = *static_cast<Waiting*>(context);
  waiting.sink.WaitingForFiles(waiting.areas.Hashing().Progress());
}

}  // namespace

FileCheck::FileCheck(std::string_view fileName, const CheckOptions& options, CheckSink& sink,
                     const CheckState& state)
    : fileName_(fileName),
      sink_(sink),
      context_{state.writerVersion, state.lastSessionDay, options},
      counts_(state.counts),
      versionSet_(state.versionSet),
      screen_(FileLineScreenFor(platform::UsableVectorInstructions())) {
  // Base file lines are split at the start delimiters, and their fields keep their quotes.
  rules_.SetKeepQuotes(true);
  if (options.areas != nullptr) {
    areaCheck_ = std::make_unique<BaseAreaCheck>(*options.areas, fileName);
  }
}

FileCheck::~FileCheck() = default;

void FileCheck::CheckLine(const text::LineInPlace& line, std::int32_t lineNumber) {
  Check(line, lineNumber, CarriedVersion::Read);
}

void FileCheck::CheckLine(const text::Text& line, std::int32_t lineNumber) {
  Check(text::LineInPlace{line.View(), text::MaxTextLength}, lineNumber, CarriedVersion::Read);
}

bool FileCheck::CheckLineUnlessItNeedsCarriedVersion(const text::LineInPlace& line,
                                                     std::int32_t lineNumber) {
  return Check(line, lineNumber, CarriedVersion::Refused);
}

bool FileCheck::CheckLineUnlessItNeedsCarriedVersion(const text::Text& line,
                                                     std::int32_t lineNumber) {
  return Check(text::LineInPlace{line.View(), text::MaxTextLength}, lineNumber,
               CarriedVersion::Refused);
}

void FileCheck::ShowUndrawnTotals() {
  if (screenedSinceDrawn_ == 0) return;
  screenedSinceDrawn_ = 0;
  sink_.Totals(undrawn_);
}

void FileCheck::KeepTotalsUndrawn(std::int32_t lineNumber) {
  undrawn_ = Counts(lineNumber);
  if (++screenedSinceDrawn_ == kScreenedLinesBetweenTotals) ShowUndrawnTotals();
}

void FileCheck::DrawTotals(std::int32_t lineNumber) {
  screenedSinceDrawn_ = 0;
  sink_.Totals(Counts(lineNumber));
}

bool FileCheck::Check(const text::LineInPlace& line, std::int32_t lineNumber,
                      CarriedVersion carried) {
  // A line of delimiters only holds no record: it is passed over like an empty line, so that
  // a stray blank line does not bury the real faults under invented ones.
  if (line.chars.empty()) return true;
  // The screen takes the rules_ below as they stand: the start delimiters, quotes kept. A line
  // checked against its area as well is split for that check.
  if (screen_ != nullptr) {
    if (!areaCheck_ && screen_(line.chars, line.readable, context_)) {
      if (!versionSet_ && carried == CarriedVersion::Refused) return false;
      KeepTotalsUndrawn(lineNumber);
      ++counts_.files;
      return true;
    }
    // So is a session line of the common shape: against its split, 0.93 of vettrix /A's time
    // on one processor (paired medians of 25 over the bench corpus, one session line in 25).
    if (const std::optional<RecordContext> after = ScreenSessionLine(line.chars, context_)) {
      KeepTotalsUndrawn(lineNumber);
      ++counts_.sessions;
      context_ = *after;
      versionSet_ = true;
      return true;
    }
  }
  const text::Text text(line.chars);
  const text::FieldSplit split = text::SplitFields(text, text::LetterCase::Upper, rules_);
  if (split.LastFieldIndex() < 0) return true;
  const bool sessionLine = split.Fields(0) == SessionMark;
  if (!sessionLine && !versionSet_ && carried == CarriedVersion::Refused) return false;

  DrawTotals(lineNumber);
  if (sessionLine) {
    const SessionVerdict verdict = CheckSessionLine(split, context_);
    LogFindings(verdict.findings, split, text, lineNumber);
    context_ = verdict.context;
    versionSet_ = true;
    ++counts_.sessions;
  } else {
    ++counts_.files;
    const Findings findings = CheckFileLine(split, context_);
    // Most lines hold no fault.
    if (findings.size() != 0) LogFindings(findings, split, text, lineNumber);
    if (areaCheck_) {
      Waiting waiting{sink_, *context_.options.areas};
      const Findings inArea = areaCheck_->CheckLine(text, split, context_, ShowWaiting, &waiting);
      if (inArea.size() != 0) LogFindings(inArea, split, text, lineNumber);
    }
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
    ++counts_.errors;
  }
}

FileCounts FileCheck::Counts(std::int32_t lineCount) const {
  FileCounts counts = counts_;
  counts.lines = lineCount;
  return counts;
}

}  // namespace checker
