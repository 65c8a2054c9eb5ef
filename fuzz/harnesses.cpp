/*
 * Checks the text, date and number readers against arbitrary bytes, mostly by doing the same work
 * in two ways and requiring equal results. Each harness derives its settings and its text from the
 * input alone, so an input that fails can be run again with the same choices. The first broken
 * rule prints its name and aborts the process. The line reader alone goes through a file on disk,
 * which is written first and then read in both comment modes.
 */
#include "fuzz/harnesses.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_picture.h"
#include "calendar/time_picture.h"
#include "checker/fido_address.h"
#include "checker/fido_address_by_split.h"
#include "platform/line_end_search.h"
#include "platform/text_writer.h"
#include "platform/vector_instructions.h"
#include "text/field_split_model.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace fuzz {

namespace {

// Aborts instead of returning a result, so that the fuzzer keeps the input; the message on stderr
// tells which rule broke.
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
  }
}

// Views the input without copying it, so the result must not outlive data.
std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A scratch file name of this process, so that parallel fuzz jobs do not meet.
const std::string& ScratchName() {
  // Built once for the process; each later input writes the same file anew.
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("kv-fuzz-" + std::to_string(getpid()) + ".txt"))
          .string();
  return name;
}

}  // namespace

void LineReader(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = Bytes(data, size);
  // From each line's start, every search the processor can run finds the line end that a
  // byte-by-byte look finds, and none among the bytes behind the block (line ends here).
  std::vector<char> block(bytes.begin(), bytes.end());
  // The room behind the input is filled with line ends, so a search that takes one of them for a
  // hit stops past size and fails the comparison.
  block.resize(size + platform::detail::kLineEndRoom, '\n');
  for (const platform::VectorInstructions set :
       {platform::VectorInstructions::None, platform::VectorInstructions::Sse2,
        platform::VectorInstructions::Avx2}) {
    // Relies on the sets being declared in rising order: one above what the processor can run is
    // passed over.
    if (set > platform::UsableVectorInstructions()) continue;
    const platform::detail::LineEndSearch search = platform::detail::LineEndSearchFor(set);
    // The end itself is a start too, where the search must give size at once. For the four bytes
    // "a", return, line feed, "b" the stops are 1, 2 and 4; the next start, 5, ends the loop.
    for (std::size_t at = 0; at <= size;) {
      const std::size_t found = bytes.find_first_of(std::string_view("\r\n\x1a", 3), at);
      const std::size_t stop = search(block.data(), at, size);
      Require(stop == (found == std::string_view::npos ? size : found),
              "the search finds the next line end");
      at = stop + 1;
    }
  }
  {
    // The inner block ends the writer before the file is opened for reading, and Close is checked
    // because a write can still fail there.
    platform::TextWriter writer;
    Require(writer.Create(ScratchName()) == 0, "scratch file created");
    Require(writer.Write(bytes) == 0 && writer.Close() == 0, "scratch file written");
  }
  // The file is opened anew for each mode, so both read it from the first line.
  for (bool skipComments : {false, true}) {
    text::TextFile file;
    Require(text::OpenText(ScratchName(), file, text::ModeRead), "scratch file opened");
    text::Text line;
    std::int32_t delivered = 0;
    text::LineRead result;
    const text::Comments comments =
        skipComments ? text::Comments::Skipped : text::Comments::Delivered;
    while ((result = text::NextLine(file, line, comments)) != text::LineRead::End) {
      Require(result == text::LineRead::Blank || result == text::LineRead::Content,
              "a blank line, one with content, or the end");
      ++delivered;
      for (char c : line.View()) Require(c != '\r' && c != '\n' && c != 26, "no line end");
      // An empty line counts as blank too, since the search finds nothing in it either.
      bool blank = line.View().find_first_not_of(' ') == std::string_view::npos;
      Require((result == text::LineRead::Blank) == blank,
              "Blank exactly for empty and blank lines");
      if (skipComments) Require(line.Empty() || line[0] != ';', "comments skipped");
    }
    // Not an equality, because comment lines that are skipped are never delivered here.
    Require(delivered <= file.LineCount(), "every delivered line counted");
    // The line count never exceeds the number of line ends plus the last line.
    std::size_t end = bytes.find('\x1a');
    // With no end mark in the input, end is npos and the whole input is kept.
    std::string_view readable = bytes.substr(0, end);
    // A return followed by a line feed adds two to the bound, so it is an upper limit and not the
    // exact count.
    std::int32_t bound = 1;
    for (char c : readable) bound += (c == '\r' || c == '\n');
    Require(file.LineCount() <= bound, "no line counted twice");
    file.Close();
  }
}

void FieldSplitter(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the rules, so an empty input has nothing to test.
  if (size == 0) return;
  text::SplitRules rules;
  // Bit 0 keeps quotes, bit 1 asks for upper case, and the bits above pick the delimiter set. A
  // first byte of 14 drops quotes, asks for upper case and takes set 3, the single blank.
  rules.SetKeepQuotes((data[0] & 1) != 0);
  bool upperCase = (data[0] & 2) != 0;
  const text::LetterCase letterCase =
      upperCase ? text::LetterCase::Upper : text::LetterCase::AsItStands;
  // Delimiter sets of every size the splitter tells apart, a quote among them in one.
  const char* const delimiterSets[] = {" ,;=\t", ":/.", "", " ", "\" ,", " ,;=\t:/.x", "ab"};
  const std::string delimiters = delimiterSets[(data[0] >> 2) % std::size(delimiterSets)];
  rules.SetDelimiters(delimiters);
  const std::string_view line = Bytes(data + 1, size - 1);
  const text::FieldSplit split = text::SplitFieldsFast(line, letterCase, rules);
  const text::FieldSplit plain = text::SplitFieldsPlainly(line, letterCase, rules);
  // Fields are numbered 0 to 20, and -1 means the line gave none.
  const std::int16_t last = split.LastFieldIndex();
  Require(last >= -1 && last <= 20, "last field index in range");

  // Every field and separator as the plain splitter and the byte-by-byte rules give them.
  const text::ModelSplit model =
      text::SplitByModel(std::string(line), delimiters, rules.KeepQuotes(), upperCase);
  Require(last == model.last && last == plain.LastFieldIndex(), "the same last field index");
  for (int i = 0; i <= 20; ++i) {
    Require(split.Fields(i).View() == model.fields[static_cast<std::size_t>(i)] &&
                split.Fields(i) == plain.Fields(i),
            "the same fields");
  }
  // Separator -1 is the piece before the first field, so the model's array, which starts at 0, is
  // read one place further on.
  for (int i = -1; i <= 20; ++i) {
    Require(split.Separators(i).View() == model.separators[static_cast<std::size_t>(i + 1)] &&
                split.Separators(i) == plain.Separators(i),
            "the same separators");
  }
  Require(split.Separators(20).Empty(), "no separator after field 20");
  // Dropped quotes or changed letters would make the joined text differ rightly. A split that
  // reaches field 20 is left out as well, since no separator is kept after that field.
  if (rules.KeepQuotes() && !upperCase && last < 20) {
    // Nothing is dropped or changed: the pieces give the line back, when no piece was cut.
    std::string joined(split.Separators(-1).View());
    for (int i = 0; i <= last; ++i) {
      joined += split.Fields(i).View();
      joined += split.Separators(i).View();
    }
    // A line of more than 255 characters is exempt, as a piece of it may have been cut.
    Require(line.size() > 255 || joined == line, "fields and separators give the line back");
  }
  for (int i = last + 1; i <= 20; ++i) Require(split.Fields(i).Empty(), "unused fields empty");

  // The address check reads the line as its split at ":", "/" and "." does.
  Require(checker::IsFidoAddress(line) == checker::IsFidoAddressBySplit(line),
          "the address read as its split reads it");

  // A field split again, into a split of its own.
  if (last < 0) return;
  // Copied before the second split, so that the last check can tell whether that split disturbed
  // the outer one.
  const std::string field = split.Fields(last).Str();
  // Upper case is fixed here, whatever the first byte asked for, and must match the LetterCase
  // given to the splitter below.
  const text::ModelSplit again = text::SplitByModel(field, delimiters, rules.KeepQuotes(), true);
  const text::FieldSplit nested =
      text::SplitFields(split.Fields(last), text::LetterCase::Upper, rules);
  Require(nested.LastFieldIndex() == again.last, "a field split again");
  for (int i = 0; i <= 20; ++i) {
    Require(nested.Fields(i).View() == again.fields[static_cast<std::size_t>(i)],
            "the fields of a field split again");
  }
  Require(split.Fields(last).View() == field, "the outer split keeps its fields");
}

void NumberReaders(const std::uint8_t* data, std::size_t size) {
  text::Text number(Bytes(data, size));
  std::int32_t value32 = 0;
  std::int16_t value16 = 0;
  std::uint16_t word = 0;
  bool long_ok = text::TextToLong(number.View(), value32);
  bool int_ok = text::TextToInt16(number.View(), value16);
  bool word_ok = text::TextToWord16(number.View(), word);
  // The narrow readers do not refuse a number for its size; they keep its low 16 bits, so 70000 is
  // read as the word 4464.
  Require(long_ok == int_ok && long_ok == word_ok, "the readers agree on what they accept");
  if (long_ok) {
    Require(static_cast<std::uint16_t>(value32) == static_cast<std::uint16_t>(value16),
            "16-bit value is the low half");
    Require(static_cast<std::uint16_t>(value32) == word, "word is the low half");
    // Text with a "$" is left out because strtoll in base 10 does not read that sign as part of a
    // number.
    if (number.View().find('$') == std::string_view::npos) {
      Require(text::LongToText(value32) == text::LongToText(static_cast<std::int32_t>(std::strtoll(
                                               std::string(number.View()).c_str(), nullptr, 10))),
              "decimal value as strtoll reads it");
    }
  } else {
    // On failure value32 holds a position counted from 1 instead of a number. For "12x " the
    // trimmed length is 3, so 1 to 4 is allowed; for empty or blank text only 1 is.
    std::size_t trimmed = number.View().find_last_not_of(' ');
    std::size_t length = trimmed == std::string_view::npos ? 0 : trimmed + 1;
    Require(value32 >= 1 && static_cast<std::size_t>(value32) <= length + 1,
            "failure position inside the trimmed text or just after it");
  }
}

void Pictures(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = Bytes(data, size);
  // The first line feed parts the picture from the text to be read by it; without one the whole
  // input is the picture and the text is empty.
  std::size_t split = bytes.find('\n');
  std::string_view picture = bytes.substr(0, split);
  std::string_view text = split == std::string_view::npos ? "" : bytes.substr(split + 1);

  // A start date of the fuzzer's own, changing with the input.
  const calendar::StartDate start{static_cast<std::int16_t>(1980 + size % 60),
                                  static_cast<std::uint8_t>(1 + size % 12)};
  calendar::DMY dmy;
  bool valid = calendar::ParseDatePicture(picture, text, start, dmy);
  calendar::DayNumber day = calendar::DayFromText(picture, text, start);
  // NoDay is the only sign of failure DayFromText gives, so it must appear exactly when the parse
  // fails.
  Require(valid == (day != calendar::NoDay), "DayFromText agrees with ParseDatePicture");
  if (valid) {
    calendar::DMY back = calendar::DMYFromDay(day);
    Require(calendar::DayFromDMY(back.day, back.month, back.year) == day, "day numbers invert");
  }
  // Runs for a failed parse as well, so the limit of 20 must also hold for NoDay and for whatever
  // dmy then contains.
  Require(calendar::FormatDatePicture(picture, day).Length() <= 20, "date text cut to 20");
  Require(calendar::FormatDMYPicture(picture, dmy.day, dmy.month, dmy.year).Length() <= 20,
          "date text cut to 20");

  calendar::HMS hms;
  bool timeValid = calendar::ParseTimePicture(picture, text, hms);
  if (timeValid) Require(calendar::CheckHMS(hms.hours, hms.minutes, hms.seconds), "time checked");
  // The product wraps at 32 bits and the remainder lies between 0 and 86399, so every input size
  // gives a valid second of the day.
  calendar::SecondOfDay count =
      static_cast<calendar::SecondOfDay>((static_cast<std::uint32_t>(size) * 2654435761u) % 86400u);
  Require(calendar::FormatTimePicture(picture, count).Length() <= 20, "time text cut to 20");
  // The value that stands for no time must keep to the same limit.
  Require(calendar::FormatTimePicture(picture, calendar::NoTime).Length() <= 20,
          "time text cut to 20");
}

}  // namespace fuzz
