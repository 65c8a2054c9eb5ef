#include "checker/usage.h"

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

}  // namespace

const std::array<text::LongOption, 5> LongOptions = {{
    {"--help", "show this text"},
    {"--version", "show the version and the tools it was built with"},
    {"--strict", "exit code 10 on faults, 11 when no base file is found"},
    {"--quiet", "show only bases with faults or leftovers, and errors"},
    text::WaitOption,
}};

const std::array<text::LongOption, 2> AreaLongOptions = {{
    {"--files", "check every recorded file in its file area (size, CRC; /A: files in no base)"},
    {"--areas", "the FidoNet configuration of the file areas (default: $FIDOCONFIG)", "FILE",
     IsFileName, "a file's name"},
}};

std::array<std::string, 2> VersionLines() {
  return {"vettrix " + std::string(text::ReleaseNumber()), text::DevelopmentKitText()};
}

}  // namespace checker
