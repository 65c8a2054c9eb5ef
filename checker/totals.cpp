#include "checker/totals.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "checker/settings.h"
#include "platform/console.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::size_t CountWidth = 6;

char* Append(char* out, std::string_view label) {
  std::memcpy(out, label.data(), label.size());
  return out + label.size();
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of value (1 for 0).
unsigned DigitCount(std::uint32_t value) {
  const std::uint32_t nonZero = value | 1;
  // bit_width * log10(2), which is the digit count or one more.
  const unsigned guess = (static_cast<unsigned>(std::bit_width(nonZero)) * 1233) >> 12;
  return guess + 1 - (nonZero < kPowersOfTen[guess] ? 1 : 0);
}

// The decimal text of count (as LongToText writes it) padded on the right to CountWidth. This
// runs for every line, so the digits go straight to their places, two at a time; out must
// have room for CountWidth + 2 characters more than the number has.
char* AppendCount(char* out, std::int32_t count) {
  char* const start = out;
  std::memcpy(out, "        ", CountWidth + 2);  // the padding, where no digit goes
  std::uint32_t magnitude =
      count < 0 ? 0u - static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(count);
  if (count < 0) *out++ = '-';
  out += DigitCount(magnitude);
  char* digit = out;
  while (magnitude >= 100) {
    digit -= 2;
    std::memcpy(digit, kDigitPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(digit - 2, kDigitPairs + 2 * magnitude, 2);
  } else {
    digit[-1] = static_cast<char>('0' + magnitude);
  }
  return std::max(out, start + CountWidth);
}

// Sixteen bytes handled as one value: a count's text is loaded and stored whole, so that no
// load of it waits on a narrower store just before.
using Chars16 = unsigned char __attribute__((vector_size(16)));

// One at place i of sixteen bytes, for each i.
constexpr std::array<std::array<unsigned char, 16>, 16> MakeUnits() {
  std::array<std::array<unsigned char, 16>, 16> units{};
  for (std::size_t i = 0; i < 16; ++i) units[i][i] = 1;
  return units;
}
constexpr std::array<std::array<unsigned char, 16>, 16> kUnits = MakeUnits();

// The decimal text of a count as LongToText writes it, followed by blanks: the totals line is
// drawn for every line of a base file, and its counts mostly grow by one between drawings, so
// the text is kept and its last digit counted up in place.
class CountText {
 public:
  CountText() { Render(); }

  // Sets the count. True when its text kept its length and, if it changed, changed in its
  // last digit only, which is then written at placed, where the text stands in a line too.
  bool Set(std::int32_t value, char* placed) {
    if (value == value_) return true;
    const bool nextUp = value_ >= 0 && value_ < INT32_MAX && value == value_ + 1;
    value_ = value;
    if (nextUp && CountUp()) {
      placed[length_ - 1] = static_cast<char>(text_[length_ - 1]);
      return true;
    }
    Render();
    return false;
  }

  // The text padded with blanks to CountWidth: 16 bytes are written at out, and the width of
  // the padded text is given.
  std::size_t WritePadded(char* out) const {
    std::memcpy(out, &text_, sizeof text_);
    return std::max(length_, CountWidth);
  }

 private:
  // Adds one to the last digit; false when it is a nine (a carry), and the text is drawn anew.
  bool CountUp() {
    const std::size_t last = length_ - 1;
    if (text_[last] == '9') return false;
    Chars16 unit;
    std::memcpy(&unit, kUnits[last].data(), sizeof unit);
    text_ += unit;
    return true;
  }

  void Render() {
    char padded[sizeof text_];
    std::memset(padded, ' ', sizeof padded);
    length_ = static_cast<std::size_t>(AppendCount(padded, value_) - padded);
    // AppendCount gives the padded end; the digits end where the blanks start.
    while (length_ > 0 && padded[length_ - 1] == ' ') --length_;
    std::memcpy(&text_, padded, sizeof text_);
  }

  std::int32_t value_ = 0;
  std::size_t length_ = 0;
  Chars16 text_;
};

}  // namespace

TotalsText TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors) {
  TotalsText line;
  char* out = line.chars;
  out = AppendCount(Append(out, " Lines : "), lines);
  out = AppendCount(Append(out, " Sessions : "), sessions);
  out = AppendCount(Append(out, " Files : "), files);
  out = AppendCount(Append(out, " Errors : "), errors);
  line.length = static_cast<std::size_t>(out - line.chars);
  return line;
}

namespace {

// The totals line drawn last, after a carriage return, with the texts of its counts. From one
// line to the next a count mostly grows by one in its last digit: that digit is changed in
// place, and the line is put together anew only when a count's text changes otherwise.
class TotalsDisplay {
 public:
  TotalsDisplay() { Compose(); }

  std::string_view Line(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                        std::int32_t errors) {
    bool inPlace = counts_[0].Set(lines, chars_ + at_[0]);
    inPlace &= counts_[1].Set(sessions, chars_ + at_[1]);
    inPlace &= counts_[2].Set(files, chars_ + at_[2]);
    inPlace &= counts_[3].Set(errors, chars_ + at_[3]);
    if (!inPlace) Compose();
    return std::string_view(chars_, length_);
  }

 private:
  void Compose() {
    static constexpr std::string_view kLabels[4] = {
        " Lines : ", " Sessions : ", " Files : ", " Errors : "};
    char* out = chars_;
    *out++ = '\r';
    for (std::size_t k = 0; k < 4; ++k) {
      out = Append(out, kLabels[k]);
      at_[k] = static_cast<std::size_t>(out - chars_);
      out += counts_[k].WritePadded(out);
    }
    length_ = static_cast<std::size_t>(out - chars_);
  }

  CountText counts_[4];
  std::size_t at_[4] = {};  // where each count's text starts in chars_
  std::size_t length_ = 0;
  // The carriage return, four labels (40 characters), four counts of at most 11 characters,
  // 16 bytes of room.
  char chars_[1 + 40 + 4 * 11 + 16];
  static_assert(sizeof chars_ <= 128);
};

TotalsDisplay display;

}  // namespace

void ShowTotals() {
  // The line starts with the carriage return that takes the cursor to column 1.
  platform::console::Write(display.Line(text::LineCount, SessionCount, FileCount, ErrorCount));
}

void ShowTotalsOfLines(std::uint32_t lines, std::int32_t& count) {
  // The lines are gathered and written in pieces: this draws a whole run of a base file.
  constexpr std::size_t kPiece = 16 * 1024;
  constexpr std::size_t kMostLine = 128;  // a totals line and its carriage return fit
  char piece[kPiece];
  std::size_t used = 0;
  for (std::uint32_t i = 0; i < lines; ++i) {
    ++text::LineCount;
    const std::string_view line =
        display.Line(text::LineCount, SessionCount, FileCount, ErrorCount);
    if (used + kMostLine > kPiece) {
      platform::console::Write(std::string_view(piece, used));
      used = 0;
    }
    std::memcpy(piece + used, line.data(), line.size());
    used += line.size();
    ++count;
  }
  platform::console::Write(std::string_view(piece, used));
}

}  // namespace checker
