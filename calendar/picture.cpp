#include "calendar/picture.h"

#include <array>

namespace calendar {

namespace {

// Picture letters are ASCII; the letter is passed in lower case.
char UpperLetter(char letter) { return static_cast<char>(letter - 'a' + 'A'); }

bool IsLetterOf(char c, char letter) { return c == letter || c == UpperLetter(letter); }

char LowerLetter(char letter) {
  return (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits. The value is taken
// modulo 2^32 while reading; only its low 16 bits are kept, and those are the low 16 bits of
// the number as written however long it is.
bool ConvertField(std::string_view chars, std::int16_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < chars.size() && (chars[i] == '+' || chars[i] == '-')) {
    negative = chars[i] == '-';
    ++i;
  }
  std::uint32_t base = 10;
  if (i < chars.size() && chars[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == chars.size()) return false;
  std::uint32_t number = 0;
  for (; i < chars.size(); ++i) {
    const int digit = base == 16 ? HexDigitValue(chars[i])
                                 : (chars[i] >= '0' && chars[i] <= '9' ? chars[i] - '0' : -1);
    if (digit < 0) return false;
    number = number * base + static_cast<std::uint32_t>(digit);
  }
  if (negative) number = 0u - number;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
  return true;
}

}  // namespace

text::Text CutPicture(std::string_view picture) {
  return text::Text(picture.substr(0, MaxPictureLength));
}

std::int16_t TakePictureField(std::string_view picture, std::string_view text, char letter,
                              std::int16_t bad, std::int16_t absent) {
  picture = picture.substr(0, MaxPictureLength);
  text = text.substr(0, MaxPictureLength);
  letter = LowerLetter(letter);
  if (text.size() != picture.size()) return absent;
  std::size_t start = 0;
  while (start < picture.size() && !IsLetterOf(picture[start], letter)) ++start;
  if (start == picture.size()) return absent;

  std::array<char, MaxPictureLength> taken{};
  std::size_t count = 0;
  for (std::size_t i = start; i < picture.size() && IsLetterOf(picture[i], letter); ++i) {
    if (text[i] != ' ') taken[count++] = text[i];
  }
  std::int16_t value = 0;
  if (!ConvertField(std::string_view(taken.data(), count), value)) return bad;
  return value;
}

void FillPictureRun(text::Text& picture, char letter, std::int16_t number) {
  letter = LowerLetter(letter);
  const std::string_view chars = picture.View();
  // The run of the first lower-case letter wins over an earlier upper-case one.
  std::size_t at = chars.find(letter);
  if (at == std::string_view::npos) at = chars.find(UpperLetter(letter));
  if (at == std::string_view::npos) return;
  while (at + 1 < chars.size() && IsLetterOf(chars[at + 1], letter)) ++at;

  // The number right-aligned in a field of 20, as its digits are written from the right.
  std::array<char, MaxPictureLength> field;
  field.fill(' ');
  std::int32_t rest = number < 0 ? -static_cast<std::int32_t>(number) : number;
  std::size_t f = field.size();
  do {
    field[--f] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (number < 0) field[--f] = '-';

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
  letter = LowerLetter(letter);
  for (std::size_t i = 0; i < picture.Length(); ++i) {
    if (IsLetterOf(picture[i], letter)) picture[i] = c;
  }
}

}  // namespace calendar
