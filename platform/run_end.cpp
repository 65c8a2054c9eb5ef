#include "platform/run_end.h"

#include <new>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/host_internal.h"

namespace platform {

void EndProgram(int exitCode) { throw RunEnd{exitCode}; }

namespace {

constinit thread_local std::string* keptReport = nullptr;

}  // namespace

void RuntimeError(int code, std::string_view operation, std::string_view name) {
  std::string line = "Runtime error " + std::to_string(code);
  if (!operation.empty()) line.append(" ").append(operation);
  if (!name.empty()) line.append(" ").append(name);
  if (keptReport != nullptr) {
    *keptReport = std::move(line);
    throw RunEnd{code};
  }
  ReportAndEnd(line, code);
}

void KeepReportsOfThisThread(std::string* report) { keptReport = report; }

void ReportAndEnd(std::string_view reportLine, int exitCode) {
  if (!reportLine.empty()) {
    console::StartOwnLine();
    console::WriteLine(reportLine);
  }
  throw RunEnd{exitCode};
}

int RunProgram(int (*body)(int argc, char** argv), int argc, char** argv) {
  int exitCode = 0;
  try {
    try {
      console::Start();
      detail::TakeHostArguments(argc, argv);
      exitCode = body(argc, argv);
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had ends the run as the run-time error it was on DOS; the
      // files have been put right by their owners on the way out.
      exitCode = DosHeapOverflow;
      console::StartOwnLine();
      console::WriteLine("Runtime error 203");
    }
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  }
  if (const int signal = RecordedSignal(); signal != 0) {
    // The run was cut short by a signal once its files were safe: it ends as the signal
    // would have ended it, with what is written on the console out if the console takes it.
    try {
      console::Flush();
    } catch (const RunEnd&) {
    }
    EndBySignal(signal);
  }
  try {
    console::Flush();
  } catch (const RunEnd&) {
    exitCode = 101;
  }
  return exitCode;
}

}  // namespace platform
