#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "calendar/day_numbers.h"
#include "checker/file_check.h"
#include "checker/file_line_screen.h"
#include "checker/record_checks.h"
#include "checker/session_line_screen.h"
#include "fuzz/harnesses.h"
#include "platform/vector_instructions.h"
#include "text/fields.h"
#include "text/text.h"

namespace fuzz {

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// Takes what a check shows and logs, and holds it to the rules of the totals and the entries.
class CheckingSink : public checker::CheckSink {
 public:
  void Totals(const checker::FileCounts& counts) override {
    if (counts.lines <= last_.lines || counts.errors != faults_) Broken("totals out of step");
    last_ = counts;
  }
  void LogFault(std::string_view entry, std::string_view, std::int32_t lineNumber) override {
    if (lineNumber != last_.lines || entry.size() < 4 ||
        entry.substr(entry.size() - 4) != "\r\n\r\n") {
      Broken("a fault entry of another line, or not ended by an empty line");
    }
    ++faults_;
  }
  std::int32_t Faults() const { return faults_; }

 private:
  checker::FileCounts last_;
  std::int32_t faults_ = 0;
};

// Each screen this processor can run passes only a file line in which the checks find
// nothing, and all of them give the same answer.
void HoldScreensToTheChecks(const text::Text& line, const checker::RecordContext& context) {
  bool first = false;
  bool any = false;
  for (platform::VectorInstructions set :
       {platform::VectorInstructions::Sse2, platform::VectorInstructions::Avx2}) {
    const checker::FileLineScreen screen = checker::FileLineScreenFor(set);
    if (set > platform::UsableVectorInstructions() || screen == nullptr) continue;
    const bool passed = checker::ScreenText(screen, line, context);
    // The same where only the line's own bytes may be read.
    const std::vector<char> own(line.View().begin(), line.View().end());
    if (screen(std::string_view(own.data(), own.size()), own.size(), context) != passed) {
      Broken("the screen of a line differs from the screen of its text");
    }
    if (any && passed != first) Broken("the screens differ");
    first = passed;
    any = true;
  }
  if (!first) return;
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const text::FieldSplit split = text::SplitFieldsPlainly(line, text::LetterCase::Upper, rules);
  if (split.LastFieldIndex() < 0 || split.Fields(0) == "------" ||
      checker::CheckFileLine(split, context).size() != 0) {
    Broken("a screen passed a line that the checks find a fault in");
  }
}

// The screen of session lines passes only a session line in which the checks find nothing,
// and gives the context that they give.
void HoldSessionScreenToTheChecks(const text::Text& line, const checker::RecordContext& context) {
  const std::optional<checker::RecordContext> screened =
      checker::ScreenSessionLine(line.View(), context);
  if (!screened) return;
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const text::FieldSplit split = text::SplitFieldsPlainly(line, text::LetterCase::Upper, rules);
  if (split.LastFieldIndex() < 0 || split.Fields(0) != "------") {
    Broken("the session screen passed a line that is no session line");
  }
  const checker::SessionVerdict verdict = checker::CheckSessionLine(split, context);
  if (verdict.findings.size() != 0) {
    Broken("the session screen passed a line that the checks find a fault in");
  }
  if (verdict.context.writerVersion != screened->writerVersion ||
      verdict.context.lastSessionDay != screened->lastSessionDay) {
    Broken("the session screen gives another context than the checks");
  }
}

}  // namespace

// Whole lines through the checks, as the run loop gives them, each line's totals and fault
// entries held to their rules, and each line through the screens.
void RecordCheck(const std::uint8_t* data, std::size_t size) {
  checker::CheckOptions options;
  options.quietNoCrc = size > 0 && (data[0] & 1) != 0;
  options.fixNullDesc = size > 0 && (data[0] & 2) != 0;
  CheckingSink sink;
  checker::FileCheck check("b.kvb", options, sink);

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::int32_t lineNumber = 0;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    const text::Text line(bytes.substr(0, end));
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    checker::RecordContext context;
    context.options = options;
    context.writerVersion = size > 0 && (data[0] & 4) != 0 ? 4 : 10;
    HoldScreensToTheChecks(line, context);
    // A last session day now and then, from the data, for the order of the dates.
    context.lastSessionDay = size > 1 ? static_cast<calendar::DayNumber>(data[1]) * 600 : 0;
    HoldSessionScreenToTheChecks(line, context);
    check.CheckLine(line, ++lineNumber);
    if (check.Counts(lineNumber).errors != sink.Faults()) Broken("every fault counted once");
  }
}

}  // namespace fuzz
