#include "checker/options.h"

#include "calendar/clock_text.h"
#include "calendar/date_picture.h"
#include "checker/command_line.h"
#include "checker/configuration.h"
#include "checker/settings.h"
#include "text/fatal_error.h"
#include "text/text_file.h"

namespace checker {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the name of a month's base file, basePath + month + ".kvb", fits a text whole.
bool FitsWhole(std::string_view basePath, std::string_view month) {
  return basePath.size() + month.size() + 4 <= text::MaxTextLength;
}

}  // namespace

std::string_view LastMonthPicture(std::string_view line) {
  // "m yyyy" cannot write October to December: a line of two month digits is read as such.
  // Any other line is read by "m yyyy" as ever, so that a line of another length still
  // selects the month in which the run started.
  if (line.size() == 7 && IsDigit(line[0]) && IsDigit(line[1])) return "mm yyyy";
  return "m yyyy";
}

void ParseOptions(const CommandLine& commandLine, RunSettings& settings) {
  const int configPosition = commandLine.SwitchPosition("-C:");
  if (configPosition > 0) {
    const std::string_view option = commandLine.Argument(configPosition).View();
    settings.ConfigFileName = option.substr(3);  // the name keeps the case it was typed in
  }
  ReadConfiguration(settings);

  if (commandLine.SwitchPresent("/L") || commandLine.SwitchPresent("/M")) {
    SelectMonthBase(commandLine, settings);
  } else {
    settings.BaseFileName = commandLine.Argument(1);
    settings.BaseFileNameWhole = commandLine.ArgumentWhole(1);
  }
  if (commandLine.SwitchPresent("/A")) {
    settings.BaseFileName = settings.BasePath + "*.kvb";
    settings.CheckAll = true;
  }
  if (commandLine.SwitchPresent("/C")) settings.QuietNoCrc = true;
  if (commandLine.SwitchPresent("/F")) settings.FixNullDesc = true;
}

void SelectMonthBase(const CommandLine& commandLine, RunSettings& settings) {
  if (commandLine.SwitchPresent("/M")) {
    const text::Text month = calendar::ClockDateText(settings.BaseMask);
    settings.BaseFileName = settings.BasePath + month + ".kvb";
    settings.BaseFileNameWhole = FitsWhole(settings.BasePath, month);
    return;
  }
  text::TextFile lastMonth;
  if (!text::OpenText(settings.BasePath + "lastmon", settings.BasePathAsTyped, lastMonth,
                      text::ModeRead)) {
    text::FatalError(16, text::ErrorPlace::Task(""), "Can't open lasmonth file");
  }
  lastMonth.ReadAtMost(text::SettingsFileBound);
  lastMonth.SkipByteOrderMark();
  // Only the first line counts, whatever it holds; an empty file reads as an empty line.
  text::Text line;
  text::NextLine(lastMonth, line, text::Comments::Delivered);
  const calendar::DayNumber month =
      calendar::DayFromText(LastMonthPicture(line), line, settings.StartDate);
  const text::Text monthName = calendar::FormatDatePicture(settings.BaseMask, month);
  settings.BaseFileName = settings.BasePath + monthName + ".kvb";
  settings.BaseFileNameWhole = FitsWhole(settings.BasePath, monthName);
  lastMonth.Close();
}

}  // namespace checker
