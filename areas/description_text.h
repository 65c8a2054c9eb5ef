#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text of an archive's description member (FILE_ID.DIZ, DESC.SDI) made a base file's
// description: one line, in double quotes on a line of at most 255 characters.

namespace areas {

// The most characters a description holds, its quotes left out.
constexpr std::size_t MostDescriptionLength = 150;

// The description that member gives, in at most room characters (and never more than
// MostDescriptionLength): its lines joined by one blank, every run of blanks and control
// characters made one blank, leading and trailing blanks dropped, every double quote made a
// single quote, bytes above 127 kept as they are (the bases are in the DOS code page). Ctrl-Z
// ends the text, as it ends every DOS text file. A text longer than the room is cut at its last
// blank that fits, or where the room ends when none does. Empty when nothing is left.
std::string DescriptionText(std::string_view member, std::size_t room);

}  // namespace areas
