#include "renamer/texts.h"

#include "calendar/clock_text.h"
#include "platform/shown_text.h"
#include "renamer/name_list.h"
#include "text/build_tools.h"
#include "text/strings.h"

namespace renamer {

std::array<std::string, 2> VersionLines() {
  return {"msh " + std::string(text::ReleaseNumber()), text::DevelopmentKitText()};
}

text::Text LogHeaderLine() {
  text::Text line = "--- MSH ";
  line += VersionText;
  line += " at ";
  line += calendar::ClockDateText("dd-mmm-yyyy");
  line += ", ";
  line += calendar::ClockTimeText("hh:mm:ss");
  return line;
}

text::Text NoFileMessage(std::string_view oldMask, std::string_view basePath) {
  text::Text message = "No file with mask <";
  message += oldMask;
  message += ".kvb> found in folder ";
  message += basePath;
  return message;
}

text::Text BaseDirectoryInUseMessage(std::string_view basePath) {
  text::Text message = "Base directory ";
  message += basePath;
  message += " is in use by another run";
  return message;
}

text::Text TooManyNamesMessage(std::string_view oldMask, std::string_view basePath) {
  text::Text message = "More than ";
  message += text::LongToText(static_cast<std::int32_t>(NameList::MaxNames));
  message += " files with mask <";
  message += oldMask;
  message += ".kvb> found in folder ";
  message += basePath;
  return message;
}

text::Text TargetExistsMessage(std::string_view storedName, std::string_view targetName) {
  text::Text message = "Can't rename file ";
  message += platform::Shown(storedName);
  message += " in ";
  message += targetName;
  message += ". File already exists.";
  return message;
}

text::Text SameTargetMessage(std::string_view storedName, std::string_view targetName,
                             std::string_view earlierName) {
  text::Text message = "Can't rename file ";
  message += platform::Shown(storedName);
  message += " in ";
  message += targetName;
  message += ". File ";
  message += platform::Shown(earlierName);
  message += " gets the same name.";
  return message;
}

void SetRenameLine(std::string& line, std::string_view storedName, std::string_view targetName) {
  line.clear();
  platform::AppendShown(line, storedName);
  line.append(" -> ");
  line.append(targetName);
}

std::string_view RenameOutcome(bool renamed) { return renamed ? " Ok" : " Error!"; }

}  // namespace renamer
