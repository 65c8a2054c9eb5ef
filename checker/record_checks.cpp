#include "checker/record_checks.h"

#include <algorithm>
#include <cstdint>

#include "calendar/date_picture.h"
#include "calendar/day_numbers.h"
#include "calendar/time_picture.h"
#include "checker/fido_address.h"
#include "checker/file_check.h"
#include "text/fields.h"
#include "text/strings.h"

namespace checker {

namespace {

constexpr std::size_t MaxFileNameLength = 12;
constexpr std::size_t MaxDescriptionLength = 152;  // the two quotes included
constexpr std::uint16_t FirstVersionWithCrc = 5;
constexpr std::size_t MaxCrcDigits = 8;

}  // namespace

bool IsValidCrc(std::string_view crc) {
  if (crc.size() > MaxCrcDigits) return false;
  // Read as a hexadecimal number: the same reader, and the same refusals, as any number.
  char hex[MaxCrcDigits + 1] = {'$'};
  crc.copy(hex + 1, crc.size());
  std::int32_t value = 0;
  return text::TextToLong(std::string_view(hex, crc.size() + 1), value);
}

void CheckSessionLine(FileCheck& check, const text::FieldSplit& split) {
  if (check.LastFieldIndex() < 2) check.LogFault(" Date and/or Time not present", 0, split);

  calendar::DMY date;
  if (!calendar::ParseDatePicture("DD-MM-YYYY", split.Fields(1), check.Options().startDate, date))
    check.LogFault(" Date not valid ", 1, split);

  calendar::HMS time;
  if (!calendar::ParseTimePicture("HH:MM:SS", split.Fields(2), time))
    check.LogFault(" Time not valid ", 2, split);

  const calendar::DayNumber day = calendar::DayFromDMY(date.day, date.month, date.year);
  if (day < check.LastSessionDay()) {
    check.LogFault("Current date less than previous", 0, split);
  } else {
    check.SetLastSessionDay(day);
  }

  const std::string_view mark = split.Fields(3).View();
  if (mark.empty()) {
    check.SetWriterVersion(0);
  } else {
    // Characters 3 and 4 of the mark. A failed reading leaves the position where it
    // stopped (1 or 2), which is below every version that has a CRC.
    std::uint16_t version = 0;
    text::TextToWord16(mark.substr(std::min<std::size_t>(2, mark.size()), 2), version);
    check.SetWriterVersion(version);
  }
}

void CheckFileLine(FileCheck& check, const text::FieldSplit& split) {
  if (split.Fields(1).Length() > MaxFileNameLength) {
    check.LogFault("Wrong FileName or not DOS FileName used", 1, split);
  }
  if (split.Fields(2).Length() > MaxDescriptionLength)
    check.LogFault("Too long Description", 2, split);
  if (!check.Options().fixNullDesc && split.Fields(2) == "\"\"")
    check.LogFault("Null Description", 2, split);

  std::int32_t size = 0;
  if (!text::TextToLong(split.Fields(3), size) || size == 0 || size < -2) {
    check.LogFault("Invalid File Size", 3, split);
  }
  if (!IsFidoAddress(split.Fields(4))) check.LogFault("Invalid Origin Address", 4, split);
  if (!IsFidoAddress(split.Fields(5))) check.LogFault("Invalid From Address", 5, split);

  if (check.WriterVersion() < FirstVersionWithCrc) return;
  if (check.Options().quietNoCrc) {
    if (!split.Fields(6).Empty() && !IsValidCrc(split.Fields(6)))
      check.LogFault("Invalid CRC", 6, split);
    return;
  }
  if (split.Fields(6).Empty()) {
    check.LogFault("No CRC", 6, split);
  } else if (!IsValidCrc(split.Fields(6))) {
    check.LogFault("Invalid CRC", 6, split);
  }
  if (!split.Fields(7).Empty() && split.Fields(7) != "-$D")
    check.LogFault("Invalid Dupe sign", 7, split);
}

}  // namespace checker
