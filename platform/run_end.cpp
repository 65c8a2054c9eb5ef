#include "platform/run_end.h"

#include <string>

#include "platform/console.h"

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
    console::Start();
    exitCode = body(argc, argv);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  }
  try {
    console::Flush();
  } catch (const RunEnd&) {
    exitCode = 101;
  }
  return exitCode;
}

}  // namespace platform
