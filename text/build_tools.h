#pragma once

#include <string>
#include <string_view>

// What both programs tell of their own build: the release they are, and the tools that built
// them.

namespace text {

// The release of the tools, "2.10": the project's version, which the package carries too.
std::string_view ReleaseNumber();

// The compiler of this build with its version, "GCC 12.2.0".
std::string CompilerText();

// The language standard of this build, "C++20".
std::string_view StandardText();

// The compiler, the language standard and the build system: "GCC 12.2.0, C++20, CMake 3.25.1".
std::string DevelopmentKitText();

}  // namespace text
