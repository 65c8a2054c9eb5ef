#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/long_options.h"
#include "text/text.h"

// The fixed texts of msh and the lines it builds from them, kept apart from the writing so that
// each can be checked as it stands.

namespace renamer {

constexpr std::string_view VersionText = "2.10.DPMI";
constexpr std::string_view BannerLine = "Maskshift for Kavoria ver. 2.10.DPMI";

constexpr std::array<std::string_view, 8> UsageLines = {
    "Usage: ",
    "",
    "msh.exe <basepath> [oldmask newmask]",
    "",
    "Example: ",
    "",
    "msh.exe c:\\t-mail\\kvra\\bases mm_yyyy yyyy_mm",
    ""};

// The long options of msh, as --help lists them.
constexpr std::array<text::LongOption, 6> LongOptions = {{
    {"--help", "show this text"},
    {"--version", "show the version and the tools it was built with"},
    {"--dry-run", "check and show the renames; change nothing"},
    {"--strict", "exit code 10 if a rename failed"},
    {"--quiet", "show only failed renames and failures"},
    text::WaitOption,
}};

// What --version shows: "msh 2.10", then the tools of the build.
std::array<std::string, 2> VersionLines();

// In the current directory.
constexpr std::string_view LogFileName = "msh.log";

constexpr std::string_view DefaultOldMask = "mm_yyyy";
constexpr std::string_view DefaultNewMask = "yyyy_mm";

// "--- MSH 2.10.DPMI at dd-Mmm-yyyy, hh:mm:ss" for the current date and time.
text::Text LogHeaderLine();

// The message of a run that went to its end.
constexpr std::string_view DoneMessage = "Done.";

// The messages of the ends of a run (each cut at 255 characters, as every text); the names
// found on the disk (stored, earlier) are shown in them as platform/shown_text.h says.
text::Text NoFileMessage(std::string_view oldMask, std::string_view basePath);
text::Text TooManyNamesMessage(std::string_view oldMask, std::string_view basePath);
text::Text TargetExistsMessage(std::string_view storedName, std::string_view targetName);
// "Can't rename file <stored> in <target>. File <earlier> gets the same name.": earlierName,
// before storedName in the list, gives the same target.
text::Text SameTargetMessage(std::string_view storedName, std::string_view targetName,
                             std::string_view earlierName);
// "Base directory <base path> is in use by another run".
text::Text BaseDirectoryInUseMessage(std::string_view basePath);

// Sets line to "<stored> -> <target>", the start of one rename's line, the stored name shown as
// platform/shown_text.h says. Reusing line keeps the rename loop free of allocations.
void SetRenameLine(std::string& line, std::string_view storedName, std::string_view targetName);

// What ends a rename's line: " Ok" or " Error!".
std::string_view RenameOutcome(bool renamed);

// What ends the line of a name that is its own target already: nothing was renamed.
constexpr std::string_view AlreadyNamedOutcome = " Already in the new mask";

}  // namespace renamer
