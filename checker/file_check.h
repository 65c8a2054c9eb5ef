#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "calendar/day_numbers.h"
#include "checker/file_line_screen.h"
#include "checker/record_checks.h"
#include "text/fields.h"
#include "text/text.h"
#include "text/text_file.h"

// The check of one base file, line after line, as an object: its counters and check state
// belong to it, and what it shows and logs goes to the sink it is given. A check runs on one
// thread at a time; it calls nothing that shows or writes anything but its sink.

namespace areas {
struct HashingProgress;
}

namespace checker {

class BaseAreaCheck;

// The counts of the totals line.
struct FileCounts {
  std::int32_t lines = 0;
  std::int32_t sessions = 0;
  std::int32_t files = 0;
  std::int32_t errors = 0;

  friend bool operator==(const FileCounts&, const FileCounts&) = default;
};

// Where a check's totals lines and fault entries go; called on the thread that checks.
class CheckSink {
 public:
  virtual ~CheckSink() = default;
  // A counted line is about to be checked: the totals line as it stands is drawn.
  virtual void Totals(const FileCounts& counts) = 0;
  // A fault entry for the check log (the whole entry, line ends included) of a fault in line
  // lineNumber of the base file fileName.
  virtual void LogFault(std::string_view entry, std::string_view fileName,
                        std::int32_t lineNumber) = 0;
  // The check waits for an area file that is still being read (--files), now and then.
  virtual void WaitingForFiles(const areas::HashingProgress& progress) { (void)progress; }
};

// What a check has come to after some lines: enough to go on from there in another check.
struct CheckState {
  FileCounts counts;
  calendar::DayNumber lastSessionDay = 0;
  std::uint16_t writerVersion = 0;
  // Whether a session line of the file has set the writer version; until one does, a file
  // line reads the version carried in from the file before.
  bool versionSet = false;
};

class FileCheck {
 public:
  // The check of the base file fileName (as the fault entries name it), from state on.
  FileCheck(std::string_view fileName, const CheckOptions& options, CheckSink& sink,
            const CheckState& state = {});
  ~FileCheck();
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  // Splits, counts and checks line, read as line lineNumber of the file: an empty line or one
  // of delimiters only is passed over; otherwise the totals line is drawn, the line is
  // checked as a session line (field 0 "------") or a file line, and each fault found goes to
  // the sink as its entry, in the order found. A sound file line of the common shape is
  // counted without a split, and its totals line is drawn with the next line's or by
  // ShowUndrawnTotals: the totals line is a progress display, of which only the drawing that
  // something else follows is ever seen.
  void CheckLine(const text::LineInPlace& line, std::int32_t lineNumber);
  void CheckLine(const text::Text& line, std::int32_t lineNumber);
  // The same, but a file line before any session line of the file, which reads the writer
  // version carried in from the file before, is left alone (nothing drawn, counted or
  // logged) and false is given: a check ahead of its turn does not know that version yet.
  bool CheckLineUnlessItNeedsCarriedVersion(const text::LineInPlace& line, std::int32_t lineNumber);
  bool CheckLineUnlessItNeedsCarriedVersion(const text::Text& line, std::int32_t lineNumber);
  // Draws the totals line of the last line checked, where it is not drawn yet: before the
  // check ends, whichever way (the file's end, a failed read, a stop).
  void ShowUndrawnTotals();

  // The counts, the lines counted being lineCount (the lines read from the file so far).
  FileCounts Counts(std::int32_t lineCount) const;
  CheckState State() const {
    return CheckState{counts_, context_.lastSessionDay, context_.writerVersion, versionSet_};
  }
  std::uint16_t WriterVersion() const { return context_.writerVersion; }

 private:
  enum class CarriedVersion { Read, Refused };
  bool Check(const text::LineInPlace& line, std::int32_t lineNumber, CarriedVersion carried);
  void DrawTotals(std::int32_t lineNumber);
  // A line that passed a screen: its totals line is kept to be drawn later.
  void KeepTotalsUndrawn(std::int32_t lineNumber);
  void LogFindings(const Findings& findings, const text::FieldSplit& split, const text::Text& line,
                   std::int32_t lineNumber);

  text::Text fileName_;
  CheckSink& sink_;
  // What the record checks read (handed to them as it stands, with no copy per line), and the
  // rest of the check's state.
  RecordContext context_;
  FileCounts counts_;
  bool versionSet_ = false;
  text::SplitRules rules_;
  // The quick look that passes most file lines without a split, for the processor the check
  // runs on (none: every line is split). Paired medians of 11 runs of vettrix /A over the
  // bench corpus (1,000,000 lines in 12 bases), against KV_VECTOR_INSTRUCTIONS=none: 0.57 of
  // the time on one processor, 0.48 of the processor time on all 15.
  FileLineScreen screen_;
  // The totals line of the lines that the screen passed since one was drawn: drawn every
  // kScreenedLinesBetweenTotals of them, so that the display moves, and before any other.
  FileCounts undrawn_;
  std::int32_t screenedSinceDrawn_ = 0;
  // With --files, the check of the file lines against their areas.
  std::unique_ptr<BaseAreaCheck> areaCheck_;
};

}  // namespace checker
