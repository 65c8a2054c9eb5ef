#include "checker/configuration.h"

#include "calendar/base_mask.h"
#include "checker/settings.h"
#include "platform/dos_name.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

void ReadConfiguration(RunSettings& settings) {
  text::TextFile config;
  if (!text::OpenText(settings.ConfigFileName, config, text::ModeRead)) {
    text::FatalError(15, text::ErrorPlace::Task(""), "Can't open kvra config file");
  }
  config.ReadAtMost(text::SettingsFileBound);
  config.SkipByteOrderMark();
  settings.BasePathAsTyped = platform::TypedSpelling();
  // Quotes are dropped from the values.
  const text::SplitRules rules;
  text::Text line;
  while (text::NextLine(config, line, text::Comments::Skipped) != text::LineRead::End) {
    if (line.Empty()) continue;
    const text::FieldSplit split = text::SplitFields(line, text::LetterCase::Upper, rules);
    const text::FieldText key = split.Fields(0);
    const text::FieldText value = split.Fields(1);
    if (key == "BASEPATH") {
      settings.BasePath = text::AddTrailingBackslash(value);
      // The value was upper-cased, and on the host two directories may differ in case alone:
      // the directory is found as the sysop typed it, while every text shows BasePath.
      const text::FieldSplit typed = text::SplitFields(line, text::LetterCase::AsItStands, rules);
      settings.BasePathAsTyped =
          platform::TypedSpelling(settings.BasePath, text::AddTrailingBackslash(typed.Fields(1)));
    } else if (key == "BASEMASK") {
      settings.BaseMask = text::LowerText(value);
      if (!calendar::IsValidBaseMask(settings.BaseMask, settings.StartDate)) {
        // The report points at the bad line.
        text::FatalError(1, text::ErrorPlace::FileLine(config.Name(), config.LineCount()),
                         "Base mask is not valid");
      }
    } else if (key == "NODESCINTIC") {
      settings.NullDescText = value.View();
    }
  }
  config.Close();
}

}  // namespace checker
