#include "renamer/end_run.h"

#include "platform/console.h"
#include "platform/run_end.h"
#include "renamer/texts.h"

namespace renamer {

void RenamerRun::Show(std::string_view text) {
  if (Quiet) {
    lineBegun_.append(text);
  } else {
    platform::console::Write(text);
  }
  if (RenamerLog.IsOpen()) RenamerLog.Write(text);
}

void RenamerRun::ShowLine(std::string_view line, Line kind) {
  if (!Quiet) {
    platform::console::WriteLine(line);
  } else if (kind == Line::Failure) {
    platform::console::Write(lineBegun_);
    platform::console::WriteLine(line);
  }
  lineBegun_.clear();
  if (!RenamerLog.IsOpen()) return;
  RenamerLog.WriteLine(line);
  // Each line reaches the disk before the next rename: a log that cannot be written stops the
  // run at once, and one that can tells exactly how far a run got.
  RenamerLog.Flush();
}

void RenamerRun::EndRun(std::string_view message, std::uint8_t exitCode) {
  if (!Quiet || message != DoneMessage) {
    platform::console::WriteLine();
    platform::console::WriteLine(message);
    platform::console::WriteLine();
  }
  if (RenamerLog.IsOpen()) {
    RenamerLog.WriteLine();
    RenamerLog.WriteLine(message);
    RenamerLog.WriteLine();
    RenamerLog.Close();
  }
  Names.reset();
  platform::EndProgram(exitCode);
}

}  // namespace renamer
