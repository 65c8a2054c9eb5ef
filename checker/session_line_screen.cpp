#include "checker/session_line_screen.h"

#include <cstddef>
#include <cstdint>

#include "calendar/day_numbers.h"
#include "calendar/time_picture.h"

namespace checker {

namespace {

// "------ DD-MM-YYYY HH:MM:SS ": where the mark starts.
constexpr std::string_view Shape = "------ 00-00-0000 00:00:00 ";
constexpr std::size_t MarkAt = Shape.size();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether c ends a field: the delimiters at which a base file line is split.
bool IsDelimiter(char c) { return c == ' ' || c == ',' || c == ';' || c == '=' || c == '\t'; }

// The number that the digits at line[at, at + n) stand for.
std::int16_t Number(std::string_view line, std::size_t at, std::size_t n) {
  std::int16_t value = 0;
  for (std::size_t i = at; i < at + n; ++i)
    value = static_cast<std::int16_t>(10 * value + (line[i] - '0'));
  return value;
}

}  // namespace

std::optional<RecordContext> ScreenSessionLine(std::string_view line,
                                               const RecordContext& context) {
  if (line.size() < MarkAt + 4) return std::nullopt;
  for (std::size_t i = 0; i < MarkAt; ++i) {
    const char shape = Shape[i];
    if (shape == '0' ? !IsDigit(line[i]) : line[i] != shape) return std::nullopt;
  }
  // The mark runs to the next delimiter; a quote in it would join it to what follows.
  std::size_t markEnd = MarkAt;
  while (markEnd < line.size() && !IsDelimiter(line[markEnd])) {
    if (line[markEnd] == '"') return std::nullopt;
    ++markEnd;
  }
  if (markEnd - MarkAt < 4 || !IsDigit(line[MarkAt + 2]) || !IsDigit(line[MarkAt + 3])) {
    return std::nullopt;
  }

  const std::int16_t day = Number(line, 7, 2);
  const std::int16_t month = Number(line, 10, 2);
  const std::int16_t year = Number(line, 13, 4);
  if (!calendar::CheckDMY(day, month, year)) return std::nullopt;
  if (!calendar::CheckHMS(Number(line, 18, 2), Number(line, 21, 2), Number(line, 24, 2))) {
    return std::nullopt;
  }
  const calendar::DayNumber dayNumber = calendar::DayFromDMY(day, month, year);
  if (dayNumber < context.lastSessionDay) return std::nullopt;

  RecordContext after = context;
  after.lastSessionDay = dayNumber;
  after.writerVersion = static_cast<std::uint16_t>(Number(line, MarkAt + 2, 2));
  return after;
}

}  // namespace checker
