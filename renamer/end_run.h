#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "renamer/name_list.h"
#include "text/text_file.h"

// The state of one msh run once it has an argument, and the one way such a run ends.

namespace renamer {

// The state of one msh run once it has an argument: its log and the names it renames. The
// run holds it; everything that shows or ends the run is given it.
class RenamerRun {
 public:
  // The renamer log: open from the header line until EndRun. A dry run never opens it, and
  // its lines go to the console only.
  text::TextFile RenamerLog;
  // The names to rename: made right after the header line, destroyed by EndRun.
  std::optional<NameList> Names;

  // Writes text to the console, then to the renamer log when it is open (a failed log write
  // ends the run with its I/O code).
  void Show(std::string_view text);
  // The same, each ending the line.
  void ShowLine(std::string_view line = {});

  // Ends the run: an empty line, message and an empty line on the console and in the log when
  // it is open; closes the log, destroys Names, and ends the program with exitCode.
  [[noreturn]] void EndRun(std::string_view message, std::uint8_t exitCode);
};

}  // namespace renamer
