#include "checker/files_read_by_run.h"

namespace checker {

platform::FilesRead FilesReadByRun(const RunSettings& settings,
                                   const std::vector<std::string>& areaFiles) {
  platform::FilesRead read;
  const platform::TypedSpelling& spelling = settings.BasePathAsTyped;
  // Built whole: a pattern cut to the system's text would lose its extension.
  const std::string directory(settings.BasePath.View());
  read.AddPattern(spelling.HostName(directory + "*.kvb"));
  read.AddPattern(spelling.HostName(directory + "*.kvx"));
  read.AddName(spelling.HostName(settings.BaseFileName.View()));
  read.AddName(std::string(settings.ConfigFileName.View()));
  read.AddName(spelling.HostName((settings.BasePath + "lastmon").View()));
  for (const std::string& name : areaFiles) read.AddName(name);
  return read;
}

}  // namespace checker
