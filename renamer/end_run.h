#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  // --quiet: the console shows only the lines of failures and the end's message unless it is
  // DoneMessage; the log gets every line as ever.
  bool Quiet = false;

  // What a line is to a quiet run's console.
  enum class Line {
    Chatter,  // left out
    Failure,  // shown, with what Show began it with
  };

  // Writes text to the console, then to the renamer log when it is open (a failed log write
  // ends the run with its I/O code). A quiet run keeps the console's part until the line ends.
  void Show(std::string_view text);
  // The same, each ending the line.
  void ShowLine(std::string_view line = {}, Line kind = Line::Chatter);

  // Ends the run: an empty line, message and an empty line on the console and in the log when
  // it is open; closes the log, destroys Names, and ends the program with exitCode.
  [[noreturn]] void EndRun(std::string_view message, std::uint8_t exitCode);

 private:
  std::string lineBegun_;  // in a quiet run, what Show began the console's line with
};

}  // namespace renamer
