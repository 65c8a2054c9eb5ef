#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

// The run and fill rules shared by date and time pictures. A picture counts only its first
// 20 characters.

namespace calendar {

constexpr std::size_t MaxPictureLength = 20;

// The number that stands in text under the letter's run of picture: bad for a field that
// cannot be read, absent when the picture lacks the letter or text is not as long as the
// picture. Blanks in the text are skipped; the rest must be an optional sign, then decimal
// digits or "$" and hexadecimal digits. Kept as the low 16 bits of the number as written.
std::int16_t TakePictureField(std::string_view picture, std::string_view text, char letter,
                              std::int16_t bad, std::int16_t absent);

// Writes number into the first run of letter (given in lower case), in place: lower-case
// letters fill with "0", upper-case ones with blanks, digits that do not fit are dropped from
// the left.
void FillPictureRun(text::Text& picture, char letter, std::int16_t number);

// Replaces every occurrence of letter, in either case, by c, in place.
void ReplacePictureLetter(text::Text& picture, char letter, char c);

// picture cut to 20 characters.
text::Text CutPicture(std::string_view picture);

}  // namespace calendar
