#pragma once

#include <string>
#include <string_view>

#include "text/text.h"
#include "text/text_file.h"

// The null-description repair under /F: the base file is moved aside to its temporary name,
// read back from there, and copied line by line to a new file under its own name with the
// first empty quotes of each line replaced.

namespace checker {

// name with the extension of its last component replaced by extension (given without its
// dot): the text after that component's last "." is replaced; a component without a "." gets
// "." and the extension appended. Directory parts are never touched, whatever dots they hold.
text::Text ChangeExtension(std::string_view name, std::string_view extension);

// The line as it goes to the repaired base file: a comment line (first character ";")
// unchanged, any other line with its first empty quotes replaced by replacement.
std::string RepairedLine(std::string_view wholeLine, std::string_view replacement);

// One base file's repair, from the moment the base file has been opened for reading until its
// new copy is closed. If the run ends while a repair is under way (a failed write, a failed
// read, a fatal error), Abandon puts the original back under its own name.
class BaseRepair {
 public:
  // baseFile is open for reading on baseFileName. Closes it, moves the file to its temporary
  // name (a taken temporary name ends the run with the I/O code, the base file untouched),
  // reopens baseFile on the temporary name, creates the new base file, and makes every line
  // read from baseFile go to the new base file through RepairCopy.
  void Begin(text::TextFile& baseFile, std::string_view baseFileName,
             std::string_view nullDescText);

  // Writes line (whole, as read) to the new base file, repaired.
  void RepairCopy(std::string_view wholeLine);

  // Closes the new base file; the temporary file stays as the state before the repair.
  void Finish();

  // The run is ending before Finish: removes the partial copy and renames the temporary file
  // back to the base file's name. Never throws.
  void Abandon() noexcept;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
  bool moved_ = false;
  text::Text baseName_;
  text::Text temporaryName_;
  std::string replacement_;
  text::TextFile newBase_;
};

}  // namespace checker
