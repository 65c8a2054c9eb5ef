/*
 * Builds the info box as plain strings and writes it to the console only on request.
 * ShowInfoScreen goes through the arguments first and returns before it touches the console when
 * none matches. Otherwise InfoScreenLines lays out the text from the cut program name, the build
 * facts and the maker notice, and the lines are written in that order.
 */
#include "checker/info_screen.h"

#include <array>

#include "checker/build_info.h"
#include "checker/command_line.h"
#include "platform/console.h"
#include "platform/dos_name.h"
#include "text/build_tools.h"

namespace checker {

namespace {

constexpr std::size_t MasterNameLength = 14;
constexpr std::size_t RuleLength = 78;
// Values start in this column, counted from 0: " Last change:" has 13 characters, so 19 blanks
// follow it.
constexpr std::size_t LabelWidth = 32;
// The box-drawing line of code page 437 (196) as the UTF-8 terminals of the host show it.
constexpr std::string_view RuleCharacter = "\u2500";

// The character takes three bytes in UTF-8, so the rule is 78 columns wide but 234 bytes long; its
// size() is not its width.
std::string Rule() {
  std::string rule;
  rule.reserve(RuleLength * RuleCharacter.size());
  for (std::size_t i = 0; i < RuleLength; ++i) rule.append(RuleCharacter);
  return rule;
}

std::string Labelled(std::string_view label, std::string_view value) {
  std::string line(label);
  // The test keeps the unsigned subtraction from wrapping round; a label of 32 characters or more
  // gets no blanks at all.
  if (line.size() < LabelWidth) line.append(LabelWidth - line.size(), ' ');
  line.append(value);
  return line;
}

}  // namespace

std::string MasterFileName(std::string_view argument0) {
  return std::string(platform::LastComponent(argument0).substr(0, MasterNameLength));
}

std::vector<std::string> InfoScreenLines(std::string_view masterFileName) {
  const std::array<std::string, 3> notice = MakerNotice();
  return {
      "",
      Rule(),
      " Kavoria  ver: 2.10.DPMI",
      "",
      Labelled(" Last change:", "20-Apr-1999"),
      Labelled(" Build date:", BuildDate()),
      Labelled(" Development kit:", text::DevelopmentKitText()),
      Labelled(" Module type:", "DOS DMPI .exe file"),
      Labelled(" Master executable file:", masterFileName),
      Labelled(" Operating system:", "DOS 5.0 or later"),
      "",
      notice[0],
      notice[1],
      "",
      notice[2],
      Rule(),
      "",
  };
}

void ShowInfoScreen(const CommandLine& commandLine) {
  const std::string master = MasterFileName(commandLine.Argument(0));
  bool asked = false;
  // Argument 0 is the program itself, and the count leaves it out, hence the start at 1 and the
  // inclusive end.
  for (int i = 1; i <= commandLine.ArgumentCount(); ++i) {
    if (commandLine.Argument(i) == "@info") asked = true;
  }
  if (!asked) return;
  platform::console::ClearWindow();
  for (const std::string& line : InfoScreenLines(master)) platform::console::WriteLine(line);
  platform::console::WriteLine("Press any key...");
  platform::console::WaitForKey();
}

}  // namespace checker
