#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/long_options.h"
#if KV_READS_ARCHIVES
#include "areas/archive_library.h"
#include "areas/description_source.h"
#endif

// --describe: the repair of /F fills an empty description from the description member
// (FILE_ID.DIZ, else DESC.SDI) of the archive that the line records, found in its file area.
// It needs /F and the file areas' configuration, and a build that reads archives.

namespace checker {

constexpr text::LongOption DescribeOption = {
    "--describe", "with /F: descriptions from the archives' FILE_ID.DIZ"};

// Where the areas' configuration is named: --areas=FILE, or else the environment variable.
constexpr std::string_view AreasOptionName = "--areas";
constexpr std::string_view AreasVariable = "FIDOCONFIG";

// For a build that reads no archives (Windows): given holds --describe, which is decided
// before any other long option: one line says it is not in this build, and the run ends with
// RefusedCommandLine. Nothing otherwise, nor in a build that reads archives.
std::optional<int> RefuseDescribeWithoutArchives(const std::vector<std::string>& given);

// The line that refuses --describe (describe: it is given) without /F (fixNullDesc) or with
// no areas' configuration (areasConfigured); nothing where the run goes on.
std::optional<std::string> DescribeRefusal(bool describe, bool fixNullDesc, bool areasConfigured);

#if KV_READS_ARCHIVES
// The archive library that --describe reads with, loaded for the run (name: the library to
// load; a test gives another); where it cannot be loaded or lacks a function that the readers
// call, the line that refuses the run, naming the library and giving the loader's reason.
// Where the loader could not have the memory to load it, the run ends with the run-time error
// 203 report instead: the library is there, and a later run will load it.
std::variant<areas::ArchiveLibrary, std::string> LoadArchiveLibrary(
    const std::string& name = areas::ArchiveLibraryName);

// The line that says that the reading of the archive fileName of the area areaTag (the fields
// as the base line writes them) was given up for why, and that its description is left empty
// for a later run; nothing for a signal, which ends the run.
std::optional<std::string> GivenUpLine(std::string_view areaTag, std::string_view fileName,
                                       areas::StoppedFor why);

// The descriptions that the repair takes from source, with GivenUpLine on the screen, a row of
// its own, for every archive given up on.
class ShownDescriptions : public areas::DescriptionSource {
 public:
  explicit ShownDescriptions(areas::DescriptionSource& source) : source_(source) {}
  areas::DescriptionMember MemberText(std::string_view areaTag, std::string_view fileName) override;

 private:
  areas::DescriptionSource& source_;
};
#endif

// The name of the areas' configuration that the run is given: --areas=FILE in given, or else
// the environment variable; empty for none (what it names is the reader's to refuse).
std::string AreaConfigurationName(const std::vector<std::string>& given);

}  // namespace checker
