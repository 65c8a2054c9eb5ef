/*
 * Checks one base file line that is already split and gathers its faults without stopping at the
 * first. CheckSessionLine returns a changed copy of the context, and its writer version decides
 * whether CheckFileLine looks at the CRC and dupe sign of the file lines that follow. Nothing is
 * kept between calls, so the lines must be checked in file order, each with the context left by
 * the session before it.
 */
#include "checker/record_checks.h"

#include <algorithm>
#include <cstdint>

#include "calendar/date_picture.h"
#include "calendar/day_numbers.h"
#include "calendar/time_picture.h"
#include "checker/fido_address.h"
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
  // The length check above keeps this copy inside hex: at most 8 characters after the "$", which
  // marks the number as hexadecimal.
  crc.copy(hex + 1, crc.size());
  std::int32_t value = 0;
  return text::TextToLong(std::string_view(hex, crc.size() + 1), value);
}

SessionVerdict CheckSessionLine(const text::FieldSplit& split, const RecordContext& context) {
  SessionVerdict verdict{Findings(), context};
  Findings& found = verdict.findings;
  // Field 0, because no single field is at fault. The checks below still run on the empty fields.
  if (split.LastFieldIndex() < 2) found.Add(" Date and/or Time not present", 0);

  calendar::DMY date;
  if (!calendar::ParseDatePicture("DD-MM-YYYY", split.Fields(1), context.options.startDate, date)) {
    found.Add(" Date not valid ", 1);
  }

  calendar::HMS time;
  if (!calendar::ParseTimePicture("HH:MM:SS", split.Fields(2), time)) {
    found.Add(" Time not valid ", 2);
  }

  // An impossible date such as 31-02-1999 gives a day below 0 here, so it is also reported as
  // going back and never becomes the last session day.
  const calendar::DayNumber day = calendar::DayFromDMY(date.day, date.month, date.year);
  if (day < context.lastSessionDay) {
    found.Add("Current date less than previous", 0);
  } else {
    verdict.context.lastSessionDay = day;
  }

  const std::string_view mark = split.Fields(3).View();
  // Cleared first, so that a session without a mark does not inherit the version of the session
  // before it.
  verdict.context.writerVersion = 0;
  // The start is held to the length of the mark, because substr throws when it begins past the
  // end, as it would for "X".
  if (!mark.empty()) {
    // Characters 3 and 4 of the mark. A failed reading leaves the position where it
    // stopped (1 or 2), which is below every version that has a CRC.
    text::TextToWord16(mark.substr(std::min<std::size_t>(2, mark.size()), 2),
                       verdict.context.writerVersion);
  }
  return verdict;
}

Findings CheckFileLine(const text::FieldSplit& split, const RecordContext& context) {
  Findings found;
  if (split.Fields(1).Length() > MaxFileNameLength) {
    found.Add("Wrong FileName or not DOS FileName used", 1);
  }
  if (split.Fields(2).Length() > MaxDescriptionLength) found.Add("Too long Description", 2);
  // Works only on a split that keeps quotes: the empty description is then the two characters "",
  // while a missing field is not reported here.
  if (!context.options.fixNullDesc && split.Fields(2) == "\"\"") found.Add("Null Description", 2);

  std::int32_t size = 0;
  if (!text::TextToLong(split.Fields(3), size) || size == 0 || size < -2) {
    found.Add("Invalid File Size", 3);
  }
  if (!IsFidoAddress(split.Fields(4))) found.Add("Invalid Origin Address", 4);
  if (!IsFidoAddress(split.Fields(5))) found.Add("Invalid From Address", 5);

  if (context.writerVersion < FirstVersionWithCrc) return found;
  // Under quietNoCrc a missing CRC passes but a present one must still be valid, and the dupe sign
  // is not looked at.
  if (context.options.quietNoCrc) {
    if (!split.Fields(6).Empty() && !IsValidCrc(split.Fields(6))) found.Add("Invalid CRC", 6);
    return found;
  }
  if (split.Fields(6).Empty()) {
    found.Add("No CRC", 6);
  } else if (!IsValidCrc(split.Fields(6))) {
    found.Add("Invalid CRC", 6);
  }
  // The comparison is with capitals, so "-$d" passes only if the caller split the line in upper
  // case.
  if (!split.Fields(7).Empty() && split.Fields(7) != "-$D") found.Add("Invalid Dupe sign", 7);
  return found;
}

}  // namespace checker
