#include "platform/run_end.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/host_internal.h"
#include "platform/shown_text.h"

namespace platform {

void EndProgram(int exitCode) { throw RunEnd{exitCode}; }

namespace {

// Memory put aside while a run goes on, and given back when memory first cannot be had: where
// none at all is left, the C++ run time cannot even make the exception that ends the run, and
// would abort it. With this back, the exceptions and the way out (the files put right, the
// report) can be had.
constexpr std::size_t kMemoryAside = 64 * 1024;
std::atomic<void*> memoryAside{nullptr};

// The new-handler of a run: operator new calls it when memory cannot be had.
void GiveBackMemoryAside() {
  std::free(memoryAside.exchange(nullptr));
  throw std::bad_alloc();
}

// Puts the memory aside for as long as it lives, with the new-handler that gives it back;
// Had() is false where even that much memory was refused.
class MemoryAside {
 public:
  MemoryAside() {
    memoryAside.store(std::malloc(kMemoryAside));
    had_ = memoryAside.load() != nullptr;
    if (had_) earlier_ = std::set_new_handler(GiveBackMemoryAside);
  }
  ~MemoryAside() {
    if (had_) std::set_new_handler(earlier_);
    std::free(memoryAside.exchange(nullptr));
  }
  MemoryAside(const MemoryAside&) = delete;
  MemoryAside& operator=(const MemoryAside&) = delete;
  bool Had() const { return had_; }

 private:
  bool had_ = false;
  std::new_handler earlier_ = nullptr;
};

// Memory that cannot be had ends the run as the run-time error it was on DOS.
int ReportHeapOverflow() {
  console::StartOwnLine();
  console::WriteLine("Runtime error 203");
  return DosHeapOverflow;
}

}  // namespace

RuntimeErrorLine::RuntimeErrorLine(DosError code, std::string_view operation,
                                   std::string_view name) {
  Put("Runtime error ");
  char number[16];
  Put(std::string_view(
      number, std::to_chars(number, number + sizeof number, static_cast<int>(code)).ptr - number));
  if (!operation.empty()) {
    Put(" ");
    Put(operation);
  }
  if (!name.empty()) {
    Put(" ");
    Put(name);
  }
}

void RuntimeErrorLine::Put(std::string_view part) {
  const std::size_t length = std::min(part.size(), sizeof line_ - used_);
  std::memcpy(line_ + used_, part.data(), length);
  used_ += length;
}

void RuntimeError(DosError code, std::string_view operation, std::string_view name) {
  // The DOS number is the run's exit code.
  const int exitCode = static_cast<int>(code);
  // After an ending signal a failure is its doing (a wait it broke off), and not reported:
  // the run ends by the signal.
  if (RecordedSignal() != 0) throw RunEnd{exitCode};
  const RuntimeErrorLine line(code, operation, name);
  ReportAndEnd(line.View(), exitCode);
}

void ReportAndEnd(std::string_view reportLine, int exitCode) {
  if (!reportLine.empty()) {
    console::StartOwnLine();
    // The names in it may have come from the disk: shown by the rule, in pieces, as a report
    // on the way out of a run short of memory needs none.
    PutShown(reportLine, [](std::string_view piece) { console::Write(piece); });
    console::WriteLine();
  }
  throw RunEnd{exitCode};
}

int RunProgram(int (*body)(int argc, char** argv), int argc, char** argv) {
  int exitCode = 0;
  const MemoryAside aside;
  try {
    try {
      console::Start();
      if (!aside.Had()) {
        // Not even that much memory: the run could not do anything, and nothing could be
        // thrown.
        exitCode = ReportHeapOverflow();
      } else {
        detail::TakeHostArguments(argc, argv);
        exitCode = body(argc, argv);
      }
    } catch (const std::bad_alloc&) {
      // The files have been put right by their owners on the way out.
      exitCode = ReportHeapOverflow();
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
