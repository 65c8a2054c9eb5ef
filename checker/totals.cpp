#include "checker/totals.h"

#include <cstring>

#include "checker/settings.h"
#include "platform/console.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::size_t CountWidth = 6;

char* Append(char* out, std::string_view label) {
  std::memcpy(out, label.data(), label.size());
  return out + label.size();
}

// The decimal text of count (as LongToText writes it) padded on the right to CountWidth.
char* AppendCount(char* out, std::int32_t count) {
  char digits[10];
  std::size_t n = 0;
  std::uint32_t magnitude =
      count < 0 ? 0u - static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(count);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* const start = out;
  if (count < 0) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
  while (static_cast<std::size_t>(out - start) < CountWidth) *out++ = ' ';
  return out;
}

}  // namespace

TotalsText TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors) {
  TotalsText line;
  char* out = line.chars;
  out = AppendCount(Append(out, " Lines : "), lines);
  out = AppendCount(Append(out, " Sessions : "), sessions);
  out = AppendCount(Append(out, " Files : "), files);
  out = AppendCount(Append(out, " Errors : "), errors);
  line.length = static_cast<std::size_t>(out - line.chars);
  return line;
}

void ShowTotals() {
  platform::console::MoveToColumn1();
  platform::console::Write(TotalsLine(text::LineCount, SessionCount, FileCount, ErrorCount).View());
}

}  // namespace checker
