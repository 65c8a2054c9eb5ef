#include "checker/check_log.h"

#include "platform/run_end.h"
#include "platform/shown_text.h"
#include "text/fatal_error.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

std::string FaultEntry(std::string_view message, std::string_view fileName, std::int32_t lineNumber,
                       int fieldNumber, std::string_view fieldText, std::string_view line) {
  std::string entry;
  entry.reserve(message.size() + fileName.size() + fieldText.size() + line.size() + 64);
  entry.append(message).append("  #File: ");
  platform::AppendShown(entry, fileName);
  entry.append("  #Line: ");
  entry.append(text::LongToText(lineNumber).View());
  if (fieldNumber > 0) entry.append("  #Parametr: <").append(fieldText).append(">");
  entry.append("\r\n    Line: \"").append(line).append("\"\r\n\r\n");
  return entry;
}

void CheckLog::Write(std::string_view entry, std::string_view fileName, std::int32_t lineNumber) {
  // Opened here directly, not through OpenText, which would take the base file's place as
  // the file that reports name.
  if (firstFault_) {
    firstFault_ = false;
    if (file_.Start(CheckLogName, readByRun_) != platform::DosOk)
      text::FatalError(1, text::ErrorPlace::FileLine(fileName, lineNumber),
                       "Can't open file \"vettrix.log\"");
  }
  // The log opened and closed for each entry wrote it out at the close, and a failure is
  // reported as it was there: after the entry's totals line, as a failed close.
  if (const platform::DosError written = file_.Write(entry); written != platform::DosOk)
    platform::RuntimeError(written, "closing", CheckLogName);
}

void CheckLog::Close() {
  if (!file_.IsOpen()) return;
  if (const platform::DosError closed = file_.Close(); closed != platform::DosOk)
    platform::RuntimeError(closed, "closing", CheckLogName);
}

}  // namespace checker
