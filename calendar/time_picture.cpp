/*
 * Splits seconds since midnight into hours, minutes and seconds, joins them again, and reads and
 * writes them through the picture functions. Parsing fills an HMS and checks it but computes no
 * count; that is left to CountFromHMS. Formatting goes from a count through HMSFromCount into the
 * picture.
 */
#include "calendar/time_picture.h"

#include "calendar/picture.h"

namespace calendar {

HMS HMSFromCount(SecondOfDay count) {
  HMS hms;
  if (count == NoTime) return hms;
  const std::int32_t hours = count / 3600;
  const std::int32_t minutes = (count - 3600 * hours) / 60;
  const std::int32_t seconds = count - 3600 * hours - 60 * minutes;
  hms.hours = static_cast<std::uint8_t>(hours);
  hms.minutes = static_cast<std::uint8_t>(minutes);
  hms.seconds = static_cast<std::uint8_t>(seconds);
  return hms;
}

// Hours wrap before the sum and the whole day after it: 23, 255, 255 gives 82800 + 15300 + 255 =
// 98355, less 86400 leaves 11955.
SecondOfDay CountFromHMS(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds) {
  return ((hours % 24) * 3600 + minutes * 60 + seconds) % 86400;
}

bool CheckHMS(std::int16_t hours, std::int16_t minutes, std::int16_t seconds) {
  // The bound is 60, not 59, for minutes and seconds alike.
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 60 && seconds >= 0 &&
         seconds <= 60;
}

bool ParseTimePicture(std::string_view picture, std::string_view text, HMS& hms) {
  picture = picture.substr(0, MaxPictureLength);
  text = text.substr(0, MaxPictureLength);
  // -1 marks an unreadable field and 0 an absent one, so "HH:MM" reads with 0 seconds. The parts
  // stay in hms even when the result is false.
  hms.hours = TakePictureField(picture, text, 'h', -1, 0);
  hms.minutes = TakePictureField(picture, text, 'm', -1, 0);
  hms.seconds = TakePictureField(picture, text, 's', -1, 0);
  if (hms.hours == -1 || hms.minutes == -1 || hms.seconds == -1) return false;
  return CheckHMS(hms.hours, hms.minutes, hms.seconds);
}

text::Text FormatTimePicture(std::string_view picture, SecondOfDay count) {
  text::Text result = CutPicture(picture);
  if (count == NoTime) {
    ReplacePictureLetter(result, 'h', ' ');
    ReplacePictureLetter(result, 'm', ' ');
    ReplacePictureLetter(result, 's', ' ');
    return result;
  }
  const HMS hms = HMSFromCount(count);
  FillPictureRun(result, 'h', hms.hours);
  FillPictureRun(result, 'm', hms.minutes);
  FillPictureRun(result, 's', hms.seconds);
  return result;
}

}  // namespace calendar
