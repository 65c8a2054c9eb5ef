#pragma once

#include <string_view>

#include "platform/dos_error.h"
#include "platform/files_read.h"

// A log that a run keeps open from its first entry to its end and writes each entry to as it
// comes, whole, by one write and with nothing held back: a run that is killed has lost no
// entry it wrote. The log is open for appending, so that each write goes to the file's end as
// it then stands: where another run empties the log meanwhile, the entries that follow begin
// it again, with no hole of zeros where the old end was. The destructor closes quietly (call
// Close to know).

namespace platform {

class LogFile {
 public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // Creates the file, or empties an existing one (the entry that exists under any case), and
  // keeps it open for appending. Gives a DOS error number: 5 where readByRun is given and the
  // file is one of them, which is then left as it was. The log must not be open.
  DosError Start(std::string_view dosName, const FilesRead* readByRun = nullptr);
  bool IsOpen() const { return fd_ >= 0; }

  // Writes bytes whole at the file's end; gives a DOS error number (a full disk or a file size
  // limit gives 101, a log that is not open 103).
  DosError Write(std::string_view bytes);
  // Closes the log; gives a DOS error number (103 when it is not open).
  DosError Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
