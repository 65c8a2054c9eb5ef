#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/files_read.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "text/text.h"

// Text files opened by name in one of three modes, and significant lines read with a count.

namespace text {

constexpr std::uint8_t ModeRead = 1;
constexpr std::uint8_t ModeRewrite = 2;
constexpr std::uint8_t ModeAppend = 3;

// The most of a file of settings (the configuration, "lastmon") that is read: what goes on past
// it is no such file (a device that never ends, say), and its read fails (100).
constexpr std::uint64_t SettingsFileBound = 16 * 1024 * 1024;

// What NextLine read, by the numbers it gives on DOS.
enum class LineRead : int {
  Failed = -1,  // NextLineOrFailure only
  Blank = 0,    // an empty line, or one of blanks only
  Content = 1,
  End = 2,  // the end of the file: line untouched
};
// Whether NextLine delivers comment lines (first character ";") or counts and passes them over.
enum class Comments { Delivered, Skipped };

// A line where the file's reader holds it: its characters (cut to 255), good until the next
// read of the file, and how many bytes from their start may be read (their own at least; what
// the bytes after them hold means nothing).
struct LineInPlace {
  std::string_view chars;
  std::size_t readable = 0;
};

class TextFile {
 public:
  // The name as the program shows it, and as it was handed to the host (the same but where a
  // typed spelling of its directory was applied).
  const Text& Name() const { return name_; }
  const std::string& HostName() const { return hostName_; }
  // The lines NextLine has read from this file since its last OpenText or ReopenForReading.
  std::int32_t LineCount() const { return lineCount_; }
  bool IsOpen() const { return reader_.IsOpen() || writer_.IsOpen(); }
  // Every physical line that NextLine reads from this file goes to pieces as well, whole (not
  // cut to 255), comment lines included, in file order; nullptr ends that.
  void CopyLinesTo(const platform::LinePieceSink* pieces) { pieces_ = pieces; }
  // The reader, for the host layer's operations on the file it has open.
  const platform::TextReader& Reader() const { return reader_; }

  // Hands take the lines that NextLineInPlace would give next, one after another, while they
  // lie whole in the block that the reader holds and take gives true: each line is counted in
  // LineCount() before take sees it, and with Comments::Skipped a comment line is counted and
  // passed over. None where the lines go to pieces as well: NextLineInPlace gives those.
  // take(const LineInPlace&) gives whether to go on. For a reader of many lines, without a
  // call to the reader for each.
  template <class Take>
  void TakeLinesInBlock(Comments comments, Take&& take) {
    if (pieces_ != nullptr) return;
    reader_.TakeLinesInBlock(MaxTextLength, [&](std::string_view chars, std::size_t readable) {
      ++lineCount_;
      if (comments == Comments::Skipped && !chars.empty() && chars[0] == ';') return true;
      return take(LineInPlace{chars, readable});
    });
  }

  // Writes text / text and a line end. A failure ends the run with the I/O code (run-time
  // error report).
  void Write(std::string_view chars);
  void WriteLine(std::string_view line = {});
  // Closes; a failure ends the run with the I/O code. Nothing for a file that is not open.
  void Close();
  // The same, giving the failure's DOS number (0 for none) instead of ending the run.
  platform::DosError CloseGivingError();
  // Passes over a UTF-8 byte-order mark at the very start of a file just opened for reading
  // (the configuration and "lastmon" may come from a Windows editor).
  void SkipByteOrderMark() { reader_.SkipByteOrderMark(); }
  // The DOS number of the last failed read.
  platform::DosError ReadError() const { return reader_.error(); }
  // Reads at most bound bytes of the file: one that goes on past them fails to read there
  // (100). Call it before the first read.
  void ReadAtMost(std::uint64_t bound) { reader_.ReadAtMost(bound); }
  // Writes out what is buffered; a failure ends the run with the I/O code.
  void Flush();

  // Opens the reader on name (handed to the host as spelling gives it), from its start, without
  // reporting anything (a base file checked ahead is opened so on its own thread), LineCount 0.
  // Gives the DOS error number, 0 on success.
  platform::DosError ReopenForReading(std::string_view name,
                                      const platform::TypedSpelling& spelling);
  // Closes without reporting anything, for a run that is ending already. Never throws.
  void Discard() noexcept;

 private:
  friend bool OpenText(std::string_view, const platform::TypedSpelling&, TextFile&, std::uint8_t,
                       const platform::FilesRead*);
  friend LineRead NextLineInPlace(TextFile&, LineInPlace&, Comments);

  Text name_;
  std::string hostName_;
  platform::TextReader reader_;
  platform::TextWriter writer_;
  const platform::LinePieceSink* pieces_ = nullptr;
  std::string wholeLine_;
  std::int32_t lineCount_ = 0;
};

// Opens file by name in mode, its LineCount 0 first, whatever follows. On failure clears the
// console window, shows "RUXA report: Cannot open file  <name> : <failure text>" (the name
// shown as platform/shown_text.h says) and gives false. Appending to a missing file creates it. The
// empty name in read mode always fails
// ("Input file name must be specified"). Another mode opens nothing and gives true. A file
// that is still open is closed first. On the main thread only (it reports on the console).
bool OpenText(std::string_view name, TextFile& file, std::uint8_t mode);
// The same for a name that the host is handed as spelling gives it; every text shows name.
// A file opened to write (ModeRewrite, ModeAppend) that is one of readByRun, where that is
// given, is not opened: it fails as a refused open (5, "File Access Denied"), untouched.
bool OpenText(std::string_view name, const platform::TypedSpelling& spelling, TextFile& file,
              std::uint8_t mode, const platform::FilesRead* readByRun = nullptr);

// The report of a failed open, as OpenText shows it, for a file that the caller opened by other
// means: the window cleared, then "RUXA report: Cannot open file  <name> : <failure text>".
void ShowOpenFailure(std::string_view name, platform::DosError dosError);

// The text naming the DOS outcome of a file operation; empty for success (0).
Text IoErrorText(platform::DosError dosError);

// Reads the next line into line (cut to 255). With Comments::Skipped a comment line is counted
// and passed over (at the end, line holds the last one passed over). A failed read, or a file
// not open for reading, ends the run with the I/O code (run-time error report) rather than
// passing for the end of the file.
LineRead NextLine(TextFile& file, Text& line, Comments comments);
// The same, except that a failed read gives Failed (ReadError() tells its DOS number) and does
// not end the run.
LineRead NextLineOrFailure(TextFile& file, Text& line, Comments comments);
// The same, the line handed out where it stands rather than copied.
LineRead NextLineInPlace(TextFile& file, LineInPlace& line, Comments comments);

}  // namespace text
