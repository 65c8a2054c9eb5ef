#include "calendar/clock_text.h"

#include "calendar/date_picture.h"
#include "calendar/time_picture.h"
#include "platform/clock.h"

namespace calendar {

const std::array<std::string_view, 13> MonthAbbrevs = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string_view, 7> WeekdayAbbrevs = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};

namespace {

// Overwrites the text from at with name; what would lie past the text's end is dropped.
void PutName(text::Text& text, std::size_t at, std::string_view name) {
  for (std::size_t i = 0; i < name.size() && at + i < text.Length(); ++i) text[at + i] = name[i];
}

}  // namespace

text::Text ClockTimeText(std::string_view picture) {
  const platform::DateTime now = platform::Now();
  return FormatTimePicture(picture, CountFromHMS(static_cast<std::uint8_t>(now.hour),
                                                 static_cast<std::uint8_t>(now.minute),
                                                 static_cast<std::uint8_t>(now.second)));
}

text::Text ClockDateText(std::string_view picture) {
  const platform::DateTime now = platform::Now();
  // Looked for before the picture is cut, so a name that starts inside the first 20
  // characters is still written as far as the text reaches.
  const std::size_t monthAt = picture.find("mmm");
  const std::size_t weekdayAt = picture.find("www");
  text::Text result = FormatDatePicture(
      picture, DayFromDMY(static_cast<std::int16_t>(now.day), static_cast<std::int16_t>(now.month),
                          static_cast<std::int16_t>(now.year)));
  if (monthAt != std::string_view::npos && now.month >= 1 && now.month <= 12) {
    PutName(result, monthAt, MonthAbbrevs[static_cast<std::size_t>(now.month)]);
  }
  if (weekdayAt != std::string_view::npos && now.dayOfWeek >= 0 && now.dayOfWeek <= 6) {
    PutName(result, weekdayAt, WeekdayAbbrevs[static_cast<std::size_t>(now.dayOfWeek)]);
  }
  return result;
}

}  // namespace calendar
