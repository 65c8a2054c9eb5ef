#pragma once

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
// "Runtime error <code> <operation> <name>" and ends the run with the code as exit code.
// operation is a short verb phrase such as "reading" or "writing".
[[noreturn]] void RuntimeError(int code, std::string_view operation, std::string_view name);

// Runs body(), catching RunEnd; flushes the console and gives the exit code (0 when body returns).
// A failed final flush gives 101.
int RunProgram(int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace platform
