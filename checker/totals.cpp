#include "checker/totals.h"

#include "checker/settings.h"
#include "platform/console.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::size_t CountWidth = 6;

void AppendCount(text::Text& line, std::string_view label, std::int32_t count) {
  line += label;
  line += text::PadRight(text::LongToText(count), CountWidth);
}

}  // namespace

text::Text TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors) {
  // Built in a bounded text on the stack: this runs for every line of every base file.
  text::Text line;
  AppendCount(line, " Lines : ", lines);
  AppendCount(line, " Sessions : ", sessions);
  AppendCount(line, " Files : ", files);
  AppendCount(line, " Errors : ", errors);
  return line;
}

void ShowTotals() {
  platform::console::MoveToColumn1();
  platform::console::Write(TotalsLine(text::LineCount, SessionCount, FileCount, ErrorCount));
}

}  // namespace checker
