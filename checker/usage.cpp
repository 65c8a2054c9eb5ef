#include "checker/usage.h"

#include "checker/describe_option.h"
#include "checker/idle_options.h"
#include "platform/console.h"
#include "text/build_tools.h"

namespace checker {

const std::array<std::string_view, 11> UsageLines = {
    "",
    "Usage:  vettrix basefile| /A | /M | /L [/C] [/F] [-C:config]",
    "",
    "        basefile  - specify file for check",
    "        /A        - check all base files",
    "        /M        - check base file for current mounth",
    "        /L        - get file for check from lastmon file",
    "        /C        - don't notify no crc as error",
    "        /F        - fix null description error",
    "        -C:config - specify main kvra config file (default ~kvra.ini~)",
    "",
};

void ShowUsage() {
  for (std::string_view line : UsageLines) platform::console::WriteLine(line);
}

namespace {

bool IsFileName(std::string_view value) { return !value.empty(); }

constexpr text::LongOption KnownLongOptions[] = {
    {"--help", "show this text"},
    {"--version", "show the version and the tools it was built with"},
    {"--strict", "exit code 10 on faults, 11 when no base file is found"},
    {"--quiet", "show only bases with faults or leftovers, and errors"},
    text::WaitOption,
    {"--files", "check the recorded files in their file areas"},
    {AreasOptionName, "the FidoNet configuration (default: $FIDOCONFIG)", "FILE", IsFileName,
     "a file's name"},
    UnattendedOption,
#if KV_READS_ARCHIVES
    DescribeOption,
#endif
};

}  // namespace

const std::span<const text::LongOption> LongOptions = KnownLongOptions;

std::array<std::string, 2> VersionLines() {
  return {"vettrix " + std::string(text::ReleaseNumber()), text::DevelopmentKitText()};
}

}  // namespace checker
