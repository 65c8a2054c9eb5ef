#include "text/text_file.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"
#include "text/fatal_error.h"

namespace text {

namespace {

bool HasContent(std::string_view line) { return line.find_first_not_of(' ') != line.npos; }

void ShowOpenReport(std::string_view name, std::string_view failure) {
  platform::console::ClearWindow();
  std::string report = "RUXA report: Cannot open file  ";
  platform::AppendShown(report, name);
  report.append(" : ");
  report.append(failure);
  platform::console::WriteLine(report);
}

}  // namespace

Text IoErrorText(platform::DosError dosError) {
  switch (dosError) {
    case platform::DosOk:
      return Text();
    case platform::DosFileNotFound:
      return "File Not Found";
    case platform::DosPathNotFound:
      return "Not Such Directory";
    case platform::DosAccessDenied:
      return "File Access Denied";
    case platform::DosInvalidHandle:
      return "Invalid File Operation";
    case platform::DosNotEnoughMemory:
      return "Not Enough Memory";
    case platform::DosInvalidFormat:
      return "Error In Format";
    case platform::DosNoMoreFiles:
      return "Not Enough Files";
    default:
      // Any other failure, whatever its number, is still a failure.
      return "Not Recognized Error";
  }
}

bool OpenText(std::string_view name, TextFile& file, std::uint8_t mode) {
  return OpenText(name, platform::TypedSpelling(), file, mode);
}

bool OpenText(std::string_view name, const platform::TypedSpelling& spelling, TextFile& file,
              std::uint8_t mode, const platform::FilesRead* readByRun) {
  file.lineCount_ = 0;
  // The caller hands over a closed file; one still open is closed properly first, so that
  // nothing written to it is lost quietly.
  file.Close();
  file.name_ = name;
  file.hostName_ = spelling.HostName(name);
  const std::string& hostName = file.hostName_;

  platform::DosError outcome = platform::DosOk;
  switch (mode) {
    case ModeRead:
      // An empty name opens nothing here; it fails below with its own text.
      if (!name.empty()) outcome = file.reader_.Open(hostName);
      break;
    case ModeRewrite:
      outcome = file.writer_.Create(hostName, readByRun);
      break;
    case ModeAppend:
      outcome = file.writer_.Append(hostName, readByRun);
      if (outcome == platform::DosFileNotFound) outcome = file.writer_.Create(hostName, readByRun);
      break;
    default:
      break;
  }

  Text failure = IoErrorText(outcome);
  if (mode == ModeRead && name.empty() && failure.Empty()) {
    failure = "Input file name must be specified";
  }
  if (failure.Empty()) return true;
  ShowOpenReport(name, failure.View());
  return false;
}

void ShowOpenFailure(std::string_view name, platform::DosError dosError) {
  ShowOpenReport(name, IoErrorText(dosError).View());
}

LineRead NextLine(TextFile& file, Text& line, Comments comments) {
  const LineRead got = NextLineOrFailure(file, line, comments);
  // Taking a failed read for the end of the file would pass a half-read file as whole.
  if (got == LineRead::Failed) {
    platform::RuntimeError(file.ReadError(), "reading", file.Name().View());
  }
  return got;
}

LineRead NextLineOrFailure(TextFile& file, Text& line, Comments comments) {
  for (;;) {
    LineInPlace inPlace;
    const LineRead got = NextLineInPlace(file, inPlace, Comments::Delivered);
    if (got == LineRead::End || got == LineRead::Failed) return got;
    // A comment line passed over is what line holds at the end.
    line.Assign(inPlace.chars);
    if (comments == Comments::Delivered || got != LineRead::Content || line[0] != ';') return got;
  }
}

LineRead NextLineInPlace(TextFile& file, LineInPlace& line, Comments comments) {
  for (;;) {
    std::string_view wholeLine;
    switch (file.reader_.ReadLine(wholeLine, file.wholeLine_, MaxTextLength, file.pieces_)) {
      case platform::TextReader::Status::End:
        return LineRead::End;
      case platform::TextReader::Status::Failed:
        return LineRead::Failed;
      case platform::TextReader::Status::Line:
        break;
    }
    ++file.lineCount_;
    line = LineInPlace{wholeLine, file.reader_.LastLineReadable()};
    if (wholeLine.empty()) return LineRead::Blank;
    if (comments == Comments::Skipped && wholeLine[0] == ';') continue;
    return HasContent(wholeLine) ? LineRead::Content : LineRead::Blank;
  }
}

void TextFile::Write(std::string_view chars) {
  const platform::DosError result = writer_.Write(chars);
  if (result != platform::DosOk) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::WriteLine(std::string_view line) {
  const platform::DosError result = writer_.WriteLine(line);
  if (result != platform::DosOk) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::Flush() {
  const platform::DosError result = writer_.Flush();
  if (result != platform::DosOk) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::Close() {
  const platform::DosError result = CloseGivingError();
  if (result != platform::DosOk) platform::RuntimeError(result, "closing", name_.View());
}

platform::DosError TextFile::CloseGivingError() {
  if (reader_.IsOpen()) {
    const platform::DosError result = reader_.Close();
    if (result != platform::DosOk) {
      Discard();
      return result;
    }
  }
  if (writer_.IsOpen()) return writer_.Close();
  return platform::DosOk;
}

platform::DosError TextFile::ReopenForReading(std::string_view name,
                                              const platform::TypedSpelling& spelling) {
  name_ = name;
  hostName_ = spelling.HostName(name);
  lineCount_ = 0;
  return reader_.Open(hostName_);
}

void TextFile::Discard() noexcept {
  if (reader_.IsOpen()) reader_.Close();
  if (writer_.IsOpen()) writer_.Close();
}

}  // namespace text
