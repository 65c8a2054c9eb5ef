#include "text/fatal_error.h"

#include "platform/console.h"
#include "platform/run_end.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace text {

Text CurrentTask;
Text CurrentFileName;

namespace {

Text FilePositionText(std::string_view fileName, std::int32_t lineNumber) {
  Text location = "in file ";
  location += UpperAsciiText(fileName);
  location += "  in line ";
  location += LongToText(lineNumber);
  return location;
}

std::string ReportLineAt(std::uint8_t code, const Text& location) {
  std::string line = "ERROR:";
  line.append(LongToText(code).View());
  line.append("  ");
  line.append(location.View());
  return line;
}

[[noreturn]] void ReportAndEnd(std::uint8_t code, const std::string& reportLine,
                               std::string_view message) {
  platform::console::WriteLine();
  platform::console::WriteLine(reportLine);
  std::string meaning = "ERROR code mean: ";
  meaning.append(message);
  platform::console::WriteLine(meaning);
  platform::console::WriteLine();
  platform::EndProgram(code);
}

}  // namespace

std::string FatalReportLine(std::uint8_t code, bool showFilePosition) {
  if (showFilePosition) return ReportLineAt(code, FilePositionText(CurrentFileName, LineCount));
  Text location = "in process: ";
  location += CurrentTask;
  return ReportLineAt(code, location);
}

void FatalError(std::uint8_t code, bool showFilePosition, std::string_view message) {
  ReportAndEnd(code, FatalReportLine(code, showFilePosition), message);
}

void FatalErrorAt(std::uint8_t code, std::string_view fileName, std::int32_t lineNumber,
                  std::string_view message) {
  ReportAndEnd(code, ReportLineAt(code, FilePositionText(fileName, lineNumber)), message);
}

}  // namespace text
