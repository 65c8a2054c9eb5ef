#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/files_read.h"

// A text file open for writing, buffered. Lines end with CR LF. Move-only; the destructor
// closes quietly (without reporting a failure of the last flush: call Close to know).
// A failed write is kept: every later Write, Flush and Close gives it again. On a writer that
// is not open they give 103.

namespace platform {

namespace detail {
enum class WriteStart;
}  // namespace detail

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(TextWriter&& other) noexcept;
  TextWriter& operator=(TextWriter&& other) noexcept;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();

  // Creates the file, or empties an existing one. Gives a DOS error number; 5 where readByRun
  // is given and the file is one of them (then nothing is emptied).
  DosError Create(std::string_view dosName, const FilesRead* readByRun = nullptr);
  // Opens an existing file for writing at its end; a missing file gives 2, one of readByRun 5.
  DosError Append(std::string_view dosName, const FilesRead* readByRun = nullptr);
  bool IsOpen() const { return fd_ >= 0; }

  // Writes bytes; gives a DOS error number (a full disk or a file size limit gives 101).
  DosError Write(std::string_view bytes);
  // Writes line followed by CR LF.
  DosError WriteLine(std::string_view line);
  // Writes out what is buffered.
  DosError Flush();
  // Writes out what is buffered and flushes it to the disk.
  DosError Sync();
  // Flushes and closes; gives a DOS error number.
  DosError Close();

 private:
  friend class FileReplacement;
  DosError Open(std::string_view dosName, detail::WriteStart start, const FilesRead* readByRun);
  // Takes over fd, a file just opened for writing.
  void Adopt(int fd);

  int fd_ = -1;
  DosError error_ = DosOk;
  std::vector<char> buffer_;
};

}  // namespace platform
