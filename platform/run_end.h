#pragma once

#include <string>
#include <string_view>

// Ending a run: the [[noreturn]] operations throw RunEnd; only main catches it, flushes the
// console and returns its exit code. Open files close in their destructors on the way.

namespace platform {

struct RunEnd {
  int exitCode;
};

// Throws RunEnd{exitCode}.
[[noreturn]] void EndProgram(int exitCode);

// The run-time error report for a failure that no caller tests: writes one console line
// "Runtime error <code> <operation> <name>" and ends the run with the code as exit code. Once
// an ending signal has been recorded the line is left out (the run ends by the signal).
// operation is a short verb phrase such as "reading" or "writing".
[[noreturn]] void RuntimeError(int code, std::string_view operation, std::string_view name);

// A thread that works ahead of the main one writes nothing to the console: while it has set
// a place for its reports (nullptr ends that), RuntimeError keeps its report line there
// instead and throws as ever, and the main thread shows the report in its turn.
void KeepReportsOfThisThread(std::string* report);
// Writes reportLine as one console line (nothing when it is empty) and ends the run with
// exitCode: a kept report, shown in its turn.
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
