#pragma once

#include <cstdint>
#include <string_view>

#include "areas/description_source.h"
#include "checker/check_log.h"
#include "checker/file_check.h"
#include "checker/leftovers.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "text/text_file.h"

// The run over the selected base files, on the main thread.

namespace checker {

// The run's own state, which only the main thread touches: its settings, its check log, the
// settings the checks read, the writer version that one base file carries into the next, and
// whether the run holds its base directory's lock (exclusive under /F), so that a repair may
// clear away what interrupted ones left and may rely on no other run changing names, what
// the base files checked so far have found, and where --describe finds descriptions.
struct CheckRun {
  const RunSettings& settings;
  CheckLog& log;
  CheckOptions options;
  std::uint16_t writerVersion = 0;
  bool directoryHeldAlone = false;
  RunTally tally{};
  // Under --describe, where the repair takes the descriptions of the files it finds empty
  // ones for; null otherwise.
  areas::DescriptionSource* descriptions = nullptr;
};

// The sink of a check shown as it goes: the totals lines drawn on the console (none in a quiet
// run), the fault entries written to the run's check log.
class ShownCheck : public CheckSink {
 public:
  enum class Progress { Drawn, Hidden };
  explicit ShownCheck(CheckLog& log, Progress progress = Progress::Drawn)
      : log_(log), progress_(progress) {}
  // The check shown in run, whose settings say whether progress is drawn.
  explicit ShownCheck(const CheckRun& run)
      : ShownCheck(run.log, run.settings.Quiet ? Progress::Hidden : Progress::Drawn) {}
  void Totals(const FileCounts& counts) override;
  void LogFault(std::string_view entry, std::string_view fileName,
                std::int32_t lineNumber) override;
  void WaitingForFiles(const areas::HashingProgress& progress) override;

 private:
  CheckLog& log_;
  Progress progress_;
};

// Whether a base file's name fitted the system's text whole as the run built it. A cut name
// names another file than the one meant: it is read as it stands, but never repaired.
enum class NameFit { Whole, Cut };
// The fit of basePath + entryName.
NameFit FitOf(std::string_view basePath, std::string_view entryName);

// Checks every base file that BaseFileName selects: with CheckAll every ordinary file that
// matches the pattern (BasePath + the name found), otherwise BaseFileName as it stands once
// it is found. A search that fails other than by finding nothing checks BaseFileName once,
// where its open then fails. Gives whether any base file was checked: false when the search
// found none. A run over the whole directory first names (and under /F, holding the
// directory, clears away) the repair copies whose base file is gone.
bool CheckSelectedBases(CheckRun& run);

// Checks the base file name: its header, what an interrupted repair left beside it
// (leftovers, found once for the run's base directory), every line with its checks and the
// redrawn totals line, the final totals and "Base check complete.". Ends the run with 1
// "Can't open base file" when it cannot be opened, and under /F with "Runtime error 3
// renaming" when its name was cut, before anything is removed or made.
void ScanBaseFile(std::string_view name, NameFit fit, const RepairLeftovers& leftovers,
                  CheckRun& run);

// The steps of ScanBaseFile, which the check of files ahead takes in turn as well.
// The header of the check of the base file name: an empty line, "Checking base : " and the
// name upper-cased (and shown as platform/shown_text.h says), an empty line. A quiet run holds it
// back until something is shown under it.
void ShowBaseHeader(std::string_view name, const CheckRun& run);
// Opens the base file name (handed to the host in settings' typed spelling of BasePath); ends
// the run with 1 "Can't open base file" when it cannot be opened.
void OpenBaseFile(std::string_view name, const RunSettings& settings, text::TextFile& baseFile);
// Checks every line of the open base file (under /F with the repair), closes it and shows
// its end. Whatever ends the run during a repair, the base file keeps what it held, and a
// line says so (unless a signal ends the run).
void CheckOpenBaseFile(text::TextFile& baseFile, CheckRun& run);
// Checks the lines of the open base file from where it stands to its end with check, closes
// it and shows its end; the run carries the file's writer version on.
void CheckRestOfBaseFile(text::TextFile& baseFile, FileCheck& check, CheckRun& run);
// The final totals line and "Base check complete.", counted in the run's tally. A quiet run
// shows only the totals line, and only for a base file with faults or with something shown
// under its header.
void ShowBaseEnd(const FileCounts& counts, CheckRun& run);

}  // namespace checker
