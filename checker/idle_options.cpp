#include "checker/idle_options.h"

#include "areas/description_source.h"
#include "checker/describe_option.h"

namespace checker {

std::optional<std::string> IdleOptionRefusal(const std::vector<std::string>& given,
                                             bool fixNullDesc) {
  if (text::FindLongOption(given, AreasOptionName).present &&
      !text::HasLongOption(given, "--files") && !text::HasLongOption(given, DescribeOption.name)) {
    // A build that reads no archives has no --describe to name.
    return std::string("vettrix: --areas works with ")
        .append(areas::ArchivesReadable ? "--files or --describe" : "--files")
        .append(" only; see vettrix --help");
  }
  if (text::HasLongOption(given, UnattendedOption.name) && !fixNullDesc) {
    return "vettrix: --unattended works with the repair of /F only; see vettrix --help";
  }
  return std::nullopt;
}

}  // namespace checker
