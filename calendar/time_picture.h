#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

// Times of day: seconds since midnight, read and written by time pictures (h, m, s runs).

namespace calendar {

using SecondOfDay = std::int32_t;
constexpr SecondOfDay NoTime = -1;

struct HMS {
  std::int16_t hours = 0;
  std::int16_t minutes = 0;
  std::int16_t seconds = 0;
};

// Each part kept in 8 bits; all 0 for NoTime.
HMS HMSFromCount(SecondOfDay count);
SecondOfDay CountFromHMS(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds);
// Hours 0 to 23, minutes and seconds 0 to 60.
bool CheckHMS(std::int16_t hours, std::int16_t minutes, std::int16_t seconds);
bool ParseTimePicture(std::string_view picture, std::string_view text, HMS& hms);
// Blanks in place of the picture letters for NoTime.
text::Text FormatTimePicture(std::string_view picture, SecondOfDay count);

}  // namespace calendar
