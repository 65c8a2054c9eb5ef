#include "calendar/picture.h"

#include <array>

#include "platform/ascii_case.h"
#include "text/strings.h"

namespace calendar {

namespace {

// Picture letters are ASCII; the letter is passed in lower case.
bool IsLetterOf(char c, char letter) { return c == letter || c == platform::UpperAscii(letter); }

}  // namespace

text::Text CutPicture(std::string_view picture) {
  return text::Text(picture.substr(0, MaxPictureLength));
}

std::int16_t TakePictureField(std::string_view picture, std::string_view text, char letter,
                              std::int16_t bad, std::int16_t absent) {
  picture = picture.substr(0, MaxPictureLength);
  text = text.substr(0, MaxPictureLength);
  letter = platform::FoldCase(letter);
  if (text.size() != picture.size()) return absent;
  std::size_t start = 0;
  while (start < picture.size() && !IsLetterOf(picture[start], letter)) ++start;
  if (start == picture.size()) return absent;

  std::array<char, MaxPictureLength> taken{};
  std::size_t count = 0;
  for (std::size_t i = start; i < picture.size() && IsLetterOf(picture[i], letter); ++i) {
    if (text[i] != ' ') taken[count++] = text[i];
  }
  // The blanks are gone already; only the low 16 bits of the number as written count.
  std::int32_t value = 0;
  if (!text::ReadNumber(std::string_view(taken.data(), count), text::Overflow::Wrapped, value)) {
    return bad;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void FillPictureRun(text::Text& picture, char letter, std::int16_t number) {
  letter = platform::FoldCase(letter);
  const std::string_view chars = picture.View();
  // The run of the first lower-case letter wins over an earlier upper-case one.
  std::size_t at = chars.find(letter);
  if (at == std::string_view::npos) at = chars.find(platform::UpperAscii(letter));
  if (at == std::string_view::npos) return;
  while (at + 1 < chars.size() && IsLetterOf(chars[at + 1], letter)) ++at;

  // The number right-aligned in a field of 20, as its digits are written from the right.
  std::array<char, MaxPictureLength> field;
  field.fill(' ');
  const text::Text digits = text::LongToText(number);
  digits.View().copy(field.data() + field.size() - digits.Length(), digits.Length());

  std::size_t written = 0;
  std::size_t pos = at + 1;
  while (pos > 0 && written < MaxPictureLength && IsLetterOf(picture[pos - 1], letter)) {
    --pos;
    const char c = field[field.size() - 1 - written];
    picture[pos] = (c == ' ' && picture[pos] == letter) ? '0' : c;
    ++written;
  }
}

void ReplacePictureLetter(text::Text& picture, char letter, char c) {
  letter = platform::FoldCase(letter);
  for (std::size_t i = 0; i < picture.Length(); ++i) {
    if (IsLetterOf(picture[i], letter)) picture[i] = c;
  }
}

}  // namespace calendar
