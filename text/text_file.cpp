#include "text/text_file.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_end.h"
#include "text/fatal_error.h"

namespace text {

namespace {

bool HasContent(const Text& line) {
  for (std::size_t i = 0; i < line.Length(); ++i) {
    if (line[i] != ' ') return true;
  }
  return false;
}

void ShowOpenReport(std::string_view name, std::string_view failure) {
  platform::console::ClearWindow();
  std::string report = "RUXA report: Cannot open file  ";
  report.append(name);
  report.append(" : ");
  report.append(failure);
  platform::console::WriteLine(report);
}

}  // namespace

Text IoErrorText(int dosError) {
  switch (dosError) {
    case 0:
      return Text();
    case 2:
      return "File Not Found";
    case 3:
      return "Not Such Directory";
    case 5:
      return "File Access Denied";
    case 6:
      return "Invalid File Operation";
    case 8:
      return "Not Enough Memory";
    case 11:
      return "Error In Format";
    case 18:
      return "Not Enough Files";
    default:
      // Any other failure, whatever its number, is still a failure.
      return "Not Recognized Error";
  }
}

bool OpenText(std::string_view name, TextFile& file, std::uint8_t mode) {
  file.lineCount_ = 0;
  // The caller hands over a closed file; one still open is closed properly first, so that
  // nothing written to it is lost quietly.
  file.Close();
  file.name_ = name;

  int outcome = 0;
  switch (mode) {
    case ModeRead:
      // An empty name opens nothing here; it fails below with its own text.
      if (!name.empty()) outcome = file.reader_.Open(name);
      break;
    case ModeRewrite:
      outcome = file.writer_.Create(name);
      break;
    case ModeAppend:
      outcome = file.writer_.Append(name);
      if (outcome == platform::DosFileNotFound) outcome = file.writer_.Create(name);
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

void ShowOpenFailure(std::string_view name, int dosError) {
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
    line.Assign(wholeLine);
    if (line.Empty()) return LineRead::Blank;
    if (comments == Comments::Skipped && line[0] == ';') continue;
    return HasContent(line) ? LineRead::Content : LineRead::Blank;
  }
}

void TextFile::Write(std::string_view chars) {
  const int result = writer_.Write(chars);
  if (result != 0) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::WriteLine(std::string_view line) {
  const int result = writer_.WriteLine(line);
  if (result != 0) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::Flush() {
  const int result = writer_.Flush();
  if (result != 0) platform::RuntimeError(result, "writing", name_.View());
}

void TextFile::Close() {
  const int result = CloseGivingError();
  if (result != 0) platform::RuntimeError(result, "closing", name_.View());
}

int TextFile::CloseGivingError() {
  if (reader_.IsOpen()) {
    const int result = reader_.Close();
    if (result != 0) {
      Discard();
      return result;
    }
  }
  if (writer_.IsOpen()) return writer_.Close();
  return 0;
}

int TextFile::ReopenForReading(std::string_view name) {
  name_ = name;
  lineCount_ = 0;
  return reader_.Open(name);
}

void TextFile::Discard() noexcept {
  if (reader_.IsOpen()) reader_.Close();
  if (writer_.IsOpen()) writer_.Close();
}

}  // namespace text
