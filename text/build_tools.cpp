/*
 * Turns the macros that the compiler and the build define into the texts naming the release and
 * its tools, "unknown" standing in for a number the build did not pass.
 */
#include "text/build_tools.h"

#ifndef KV_CMAKE_VERSION
#define KV_CMAKE_VERSION "unknown"
#endif
#ifndef KV_RELEASE
#define KV_RELEASE "unknown"
#endif

namespace text {

std::string_view ReleaseNumber() { return KV_RELEASE; }

std::string CompilerText() {
#if defined(__clang__)
  std::string compiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
  std::string compiler = "GCC " __VERSION__;
#else
  std::string compiler = "an unnamed C++ compiler";
#endif
  // __clang_version__ may end in a blank or carry a build note in parentheses.
  const std::size_t note = compiler.find(" (");
  // With a version of "16.0.6 (note)", the cut falls before the parenthesis and leaves "Clang
  // 16.0.6".
  if (note != std::string::npos) compiler.erase(note);
  while (!compiler.empty() && compiler.back() == ' ') compiler.pop_back();
  return compiler;
}

// 202002 is the C++20 value, so any later one reads as C++23.
std::string_view StandardText() { return __cplusplus > 202002L ? "C++23" : "C++20"; }

std::string DevelopmentKitText() {
  return CompilerText() + ", " + std::string(StandardText()) + ", CMake " + KV_CMAKE_VERSION;
}

}  // namespace text
