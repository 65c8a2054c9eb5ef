#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files_read.h"
#include "platform/log_file.h"

// The check log "vettrix.log" in the current directory: three lines for every fault, each
// ended with CR LF.

namespace checker {

constexpr std::string_view CheckLogName = "vettrix.log";

// One entry, line ends included: message, "  #File: ", fileName, "  #Line: ", lineNumber,
// and when fieldNumber > 0, "  #Parametr: <", fieldText, ">"; then "    Line: " and the line
// between double quotes; then an empty line. Any thread may call it. fileName is shown as
// platform/shown_text.h says, so that no name can write a line of its own; the field and the
// line are the base line's bytes as they are.
std::string FaultEntry(std::string_view message, std::string_view fileName, std::int32_t lineNumber,
                       int fieldNumber, std::string_view fieldText, std::string_view line);

// The run's check log, which only the main thread writes. It is opened at the run's first
// fault and stays open to the run's end.
class CheckLog {
 public:
  // A log that is none of readByRun (the run's, which outlives the log): one of them is never
  // opened, and its first fault ends the run as a log that cannot be opened does. Without
  // readByRun, any file.
  explicit CheckLog(const platform::FilesRead* readByRun = nullptr) : readByRun_(readByRun) {}

  // Writes the entry of a fault in line lineNumber of the base file fileName, at once and
  // whole. The run's first fault empties the log (FirstFault), later ones append. Ends the
  // run: 1 "Can't open file "vettrix.log"", with that file position, when it cannot be opened;
  // "Runtime error N closing vettrix.log" when the entry cannot be written.
  void Write(std::string_view entry, std::string_view fileName, std::int32_t lineNumber);
  // At the end of a completed run: closes the log, if a fault opened it. Ends the run with
  // "Runtime error N closing vettrix.log" when the close fails.
  void Close();
  // True until the run has written its first entry.
  bool FirstFault() const { return firstFault_; }

 private:
  const platform::FilesRead* readByRun_;
  bool firstFault_ = true;
  platform::LogFile file_;
};

}  // namespace checker
