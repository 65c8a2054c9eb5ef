#include "text/fatal_error.h"

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"
#include "text/fields.h"
#include "text/strings.h"

namespace text {

ErrorPlace ErrorPlace::FileLine(std::string_view fileName, std::int32_t lineNumber) {
  Text location = "in file ";
  location += UpperAsciiText(fileName);
  location += "  in line ";
  location += LongToText(lineNumber);
  return ErrorPlace(location);
}

std::string FatalReportLine(std::uint8_t code, const ErrorPlace& place) {
  std::string line = "ERROR:";
  line.append(LongToText(code).View());
  line.append("  ");
  platform::AppendShown(line, place.Location().View());
  return line;
}

void FatalError(std::uint8_t code, const ErrorPlace& place, std::string_view message) {
  platform::console::WriteLine();
  platform::console::WriteLine(FatalReportLine(code, place));
  std::string meaning = "ERROR code mean: ";
  meaning.append(message);
  platform::console::WriteLine(meaning);
  platform::console::WriteLine();
  platform::EndProgram(code);
}

}  // namespace text
