#include "checker/describe_option.h"

#include <cstdint>

#include "areas/description_source.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"
#if KV_READS_ARCHIVES
#include "areas/archive_directory.h"
#include "areas/archive_member.h"
#endif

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
  const platform::LoadFailure& failure = std::get<platform::LoadFailure>(loaded);
  if (failure.outOfMemory) platform::RuntimeError(platform::DosHeapOverflow, "loading", name);
  return "vettrix: --describe needs the library " + name +
         ", which cannot be loaded: " + failure.reason;
}

namespace {

// count with a comma between each three digits, as the screen writes large numbers.
std::string Grouped(std::int64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

std::optional<std::string> GivenUpLine(std::string_view areaTag, std::string_view fileName,
                                       areas::StoppedFor why) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  const areas::ReadingBounds bounds;
  std::string line = "Archive ";
  platform::AppendShown(line, fileName);
  line.append(" of area ");
  platform::AppendShown(line, areaTag);
  switch (why) {
    case areas::StoppedFor::Time:
      line.append(" was given up after ")
          .append(std::to_string(bounds.mostNanoseconds / 1'000'000'000))
          .append(" s");
      break;
    case areas::StoppedFor::Input:
      line.append(" was given up after ")
          .append(std::to_string(bounds.mostInputBytes / kMiB))
          .append(" MiB read");
      break;
    case areas::StoppedFor::Directory:
      line.append(" was not read: its directory holds more than ")
          .append(Grouped(areas::MostDirectoryEntries))
          .append(" entries or ")
          .append(std::to_string(areas::MostDirectoryBytes / kMiB))
          .append(" MiB");
      break;
    case areas::StoppedFor::Signal:
      return std::nullopt;
  }
  return line.append(": its description is left empty for a later run");
}

areas::DescriptionMember ShownDescriptions::MemberText(std::string_view areaTag,
                                                       std::string_view fileName) {
  areas::DescriptionMember member = source_.MemberText(areaTag, fileName);
  if (member.stopped) {
    if (const std::optional<std::string> line = GivenUpLine(areaTag, fileName, *member.stopped)) {
      platform::console::StartOwnLine();
      platform::console::WriteLine(*line);
    }
  }
  return member;
}
#endif

std::string AreaConfigurationName(const std::vector<std::string>& given) {
  const text::GivenOption areasFile = text::FindLongOption(given, AreasOptionName);
  if (areasFile.value && !areasFile.value->empty()) return std::string(*areasFile.value);
  return platform::EnvironmentValue(AreasVariable).value_or("");
}

}  // namespace checker
