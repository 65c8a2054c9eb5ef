#include "text/fatal_error.h"

#include "platform/console.h"
#include "platform/run_end.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace text {

Text CurrentTask;
Text CurrentFileName;

std::string FatalReportLine(std::uint8_t code, bool showFilePosition) {
  Text location;
  if (showFilePosition) {
    location = "in file ";
    location += UpperAsciiText(CurrentFileName);
    location += "  in line ";
    location += LongToText(LineCount);
  } else {
    location = "in process: ";
    location += CurrentTask;
  }
  std::string line = "ERROR:";
  line.append(LongToText(code).View());
  line.append("  ");
  line.append(location.View());
  return line;
}

void FatalError(std::uint8_t code, bool showFilePosition, std::string_view message) {
  platform::console::WriteLine();
  platform::console::WriteLine(FatalReportLine(code, showFilePosition));
  std::string meaning = "ERROR code mean: ";
  meaning.append(message);
  platform::console::WriteLine(meaning);
  platform::console::WriteLine();
  platform::EndProgram(code);
}

}  // namespace text
