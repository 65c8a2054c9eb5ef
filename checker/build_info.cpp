#include "checker/build_info.h"

#ifndef KV_CMAKE_VERSION
#define KV_CMAKE_VERSION "unknown"
#endif

namespace checker {

namespace {

std::string Compiler() {
#if defined(__clang__)
  std::string compiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
  std::string compiler = "GCC " __VERSION__;
#else
  std::string compiler = "an unnamed C++ compiler";
#endif
  // __clang_version__ may end in a blank or carry a build note in parentheses.
  const std::size_t note = compiler.find(" (");
  if (note != std::string::npos) compiler.erase(note);
  while (!compiler.empty() && compiler.back() == ' ') compiler.pop_back();
  return compiler;
}

constexpr std::string_view Standard = __cplusplus > 202002L ? "C++23" : "C++20";

}  // namespace

std::array<std::string, 3> MakerNotice() {
  return {
      "Vettrix base checker for Linux, built with " + Compiler() + " as " + std::string(Standard),
      "Rebuilt from the DOS original: the same checks, check log and exit codes",
      "Free to use and to pass on, without warranty of any kind",
  };
}

std::string DevelopmentKitText() {
  return Compiler() + ", " + std::string(Standard) + ", CMake " + KV_CMAKE_VERSION;
}

std::string DateFromCompilerDate(std::string_view compilerDate) {
  // "Apr  5 1999": month name, day padded with a blank, year.
  if (compilerDate.size() != 11) return std::string(compilerDate);
  std::string date;
  date += compilerDate[4] == ' ' ? '0' : compilerDate[4];
  date += compilerDate[5];
  date.append("-").append(compilerDate.substr(0, 3)).append("-").append(compilerDate.substr(7));
  return date;
}

std::string BuildDate() { return DateFromCompilerDate(__DATE__); }

}  // namespace checker
