#include "checker/describe_option.h"

#include "areas/description_source.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace checker {

std::optional<int> RefuseDescribeWithoutArchives(const std::vector<std::string>& given) {
  if (areas::ArchivesReadable || !text::HasLongOption(given, DescribeOption.name)) {
    return std::nullopt;
  }
  platform::console::WriteLine(
      "vettrix: --describe is not in this build, which reads no archives; see vettrix --help");
  return text::RefusedCommandLine;
}

std::optional<std::string> DescribeRefusal(bool describe, bool fixNullDesc, bool areasConfigured) {
  if (!describe) return std::nullopt;
  if (!fixNullDesc)
    return "vettrix: --describe works with the repair of /F only; see vettrix --help";
  if (!areasConfigured) {
    return "vettrix: --describe needs the file areas: give --areas=FILE or set FIDOCONFIG";
  }
  return std::nullopt;
}

#if KV_READS_ARCHIVES
std::variant<areas::ArchiveLibrary, std::string> LoadArchiveLibrary(const std::string& name) {
  auto loaded = areas::ArchiveLibrary::Load(name);
  if (auto* library = std::get_if<areas::ArchiveLibrary>(&loaded)) return std::move(*library);
  return "vettrix: --describe needs the library " + name +
         ", which cannot be loaded: " + std::get<platform::LoadFailure>(loaded).reason;
}
#endif

std::string AreaConfigurationName(const std::vector<std::string>& given) {
  const text::GivenOption areasFile = text::FindLongOption(given, AreasOptionName);
  if (areasFile.value && !areasFile.value->empty()) return std::string(*areasFile.value);
  return platform::EnvironmentValue(AreasVariable).value_or("");
}

}  // namespace checker
