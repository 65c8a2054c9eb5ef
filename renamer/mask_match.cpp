#include "renamer/mask_match.h"

#include "calendar/date_picture.h"

namespace renamer {

std::string_view NameBeforeDot(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(0, dot);
}

bool MatchesMask(std::string_view stem, std::string_view mask, const calendar::StartDate& start) {
  // A text whose length differs from the picture's reads as the default date, which is valid:
  // without this test every .kvb file would match.
  if (stem.size() != mask.size()) return false;
  return calendar::DayFromText(mask, stem, start) != calendar::NoDay;
}

}  // namespace renamer
