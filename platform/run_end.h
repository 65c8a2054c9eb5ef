#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

// Ending a run: the [[noreturn]] operations throw RunEnd; only main catches it, flushes the
// console and returns its exit code. Open files close in their destructors on the way.

namespace platform {

struct RunEnd {
  int exitCode;
};

// Throws RunEnd{exitCode}.
[[noreturn]] void EndProgram(int exitCode);

// The line of a run-time error report, "Runtime error <code> <operation> <name>" (operation a
// short verb phrase such as "reading" or "writing"; either may be empty and is then left out
// with its blank), made in place: the report of memory that cannot be had needs no memory.
class RuntimeErrorLine {
 public:
  RuntimeErrorLine(DosError code, std::string_view operation, std::string_view name);
  std::string_view View() const { return std::string_view(line_, used_); }

 private:
  void Put(std::string_view part);

  char line_[512];  // the words, the operation, and a name of at most 255 bytes
  std::size_t used_ = 0;
};

// The run-time error report for a failure that no caller tests: writes its line as one console
// line and ends the run with the DOS number as exit code. Once an ending signal has been recorded
// the line is left out (the run ends by the signal). On the main thread only; a thread that
// checks ahead hands the line of its report to the main thread instead.
[[noreturn]] void RuntimeError(DosError code, std::string_view operation, std::string_view name);

// Writes reportLine as one console line (nothing when it is empty), shown as
// platform/shown_text.h says (a name in it may have come from the disk), and ends the run with
// exitCode: a report handed over by a thread that checked ahead, shown in its turn.
[[noreturn]] void ReportAndEnd(std::string_view reportLine, int exitCode);

// Runs body(), catching RunEnd; flushes the console and gives the exit code (0 when body returns).
// A failed final flush gives 101. Memory that cannot be had (std::bad_alloc) ends the run with
// the line "Runtime error 203" and exit code 203; so does a start without 64 KiB of memory,
// which are put aside for the way out of a run that runs out of it (this report, the
// exceptions that end the run, what destructors do on the way out) and given back when it
// does. A run during which an ending signal was recorded (see ending_signals.h) ends by that
// signal once body has returned or thrown.
int RunProgram(int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace platform
