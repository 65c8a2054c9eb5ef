#include "checker/settings.h"

namespace checker {

text::Text ConfigFileName = "kvra.ini";
text::Text BasePath;
text::Text BaseMask = "mm_yyyy";
text::Text NullDescText = "No Desc";
constinit thread_local text::Text BaseFileName{text::Text::Constant{}, ""};
bool CheckAll = false;
bool QuietNoCrc = false;
bool FixNullDesc = false;

constinit thread_local std::int32_t SessionCount = 0;
constinit thread_local std::int32_t FileCount = 0;
constinit thread_local std::int32_t ErrorCount = 0;

constinit thread_local calendar::DayNumber LastSessionDay = 0;
constinit thread_local std::uint16_t WriterVersion = 0;
bool FirstFault = true;
constinit thread_local std::int16_t LastFieldIndex = -1;
constinit thread_local text::Text CurrentLine{text::Text::Constant{}, ""};

void ResetRunSettings() {
  ConfigFileName = "kvra.ini";
  BasePath.Clear();
  BaseMask = "mm_yyyy";
  NullDescText = "No Desc";
  BaseFileName.Clear();
  CheckAll = false;
  QuietNoCrc = false;
  FixNullDesc = false;
  ResetFileCounters();
  WriterVersion = 0;
  FirstFault = true;
  LastFieldIndex = -1;
  CurrentLine.Clear();
}

void ResetFileCounters() {
  SessionCount = 0;
  FileCount = 0;
  ErrorCount = 0;
  LastSessionDay = 0;
}

}  // namespace checker
