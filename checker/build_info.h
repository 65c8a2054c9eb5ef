#pragma once

#include <array>
#include <string>
#include <string_view>

// Texts fixed when the program is built: the maker's notice and the build date (the tools it
// was built with are text::DevelopmentKitText).

namespace checker {

// The three lines of the maker's notice, naming this program and its build; the banner
// shows the first.
std::array<std::string, 3> MakerNotice();

// The build date as dd-Mmm-yyyy (e.g. 05-Apr-1999).
std::string BuildDate();

// A compiler date "Mmm dd yyyy" (the day padded with a blank) as dd-Mmm-yyyy.
std::string DateFromCompilerDate(std::string_view compilerDate);

}  // namespace checker
