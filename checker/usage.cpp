#include "checker/usage.h"

#include "platform/console.h"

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

}  // namespace checker
