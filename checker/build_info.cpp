#include "checker/build_info.h"

#include "platform/host_system.h"
#include "text/build_tools.h"

namespace checker {

std::array<std::string, 3> MakerNotice() {
  return {
      "Vettrix base checker for " + std::string(platform::HostSystemName()) + ", built with " +
          text::CompilerText() + " as " + std::string(text::StandardText()),
      "Rebuilt from the DOS original: the same checks, check log and exit codes",
      "Free to use and to pass on, without warranty of any kind",
  };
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
