/*
 * Converts between dates and text laid out by a picture of d, m and y runs. Reading takes the
 * three fields and then checks them as a date; writing cuts the picture and fills the runs in
 * place. DayFromText and FormatDatePicture wrap these two steps for day numbers, with NoDay
 * standing for no date.
 */
#include "calendar/date_picture.h"

#include "calendar/picture.h"

namespace calendar {

bool ParseDatePicture(std::string_view picture, std::string_view text, const StartDate& start,
                      DMY& dmy) {
  picture = picture.substr(0, MaxPictureLength);
  text = text.substr(0, MaxPictureLength);
  // A missing month or year is the start-up one, so a mask without it names this month's file.
  dmy.month = TakePictureField(picture, text, 'm', -1, start.StartMonth);
  // An unreadable field becomes -1, which CheckDMY refuses.
  dmy.day = TakePictureField(picture, text, 'd', -1, 1);
  dmy.year = TakePictureField(picture, text, 'y', -1, start.StartYear);
  return CheckDMY(dmy.day, dmy.month, dmy.year);
}

DayNumber DayFromText(std::string_view picture, std::string_view text, const StartDate& start) {
  DMY dmy;
  if (!ParseDatePicture(picture, text, start, dmy)) return NoDay;
  return DayFromDMY(dmy.day, dmy.month, dmy.year);
}

text::Text FormatDMYPicture(std::string_view picture, std::int16_t day, std::int16_t month,
                            std::int16_t year) {
  text::Text result = CutPicture(picture);
  // Expanded before filling, so year 99 gives "1999" under "yyyy".
  year = ExpandYear(year);
  FillPictureRun(result, 'm', month);
  FillPictureRun(result, 'd', day);
  FillPictureRun(result, 'y', year);
  return result;
}

text::Text FormatDatePicture(std::string_view picture, DayNumber day) {
  if (day == NoDay) {
    text::Text result = CutPicture(picture);
    // Blanks the letters in all runs, whereas FillPictureRun fills only the first.
    ReplacePictureLetter(result, 'd', ' ');
    ReplacePictureLetter(result, 'm', ' ');
    ReplacePictureLetter(result, 'y', ' ');
    return result;
  }
  const DMY dmy = DMYFromDay(day);
  return FormatDMYPicture(picture, dmy.day, dmy.month, dmy.year);
}

}  // namespace calendar
