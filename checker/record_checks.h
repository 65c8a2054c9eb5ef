#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/day_numbers.h"
#include "text/fields.h"

// The checks of a base file line, on its split: pure rules that take what they read of the
// file's check and give back what they found and what the next line reads. No check is
// skipped after a fault.

namespace checker {

class AreaCheckRun;

// The run's settings that the record checks read.
struct CheckOptions {
  bool quietNoCrc = false;   // /C
  bool fixNullDesc = false;  // /F
  calendar::StartDate startDate;
  // --files: the file areas that each file line is checked against after its own checks
  // (checker/area_check.h); none without it.
  AreaCheckRun* areas = nullptr;
};

// What the checks of a line read of the file's check before it.
struct RecordContext {
  std::uint16_t writerVersion = 0;
  calendar::DayNumber lastSessionDay = 0;
  CheckOptions options;
};

// A fault found in a line: its message, and the field of the split it names (0 for none).
struct Finding {
  const char* message;
  int field;
};

// The faults of one line, in the order in which the checks find them; a line gives at most
// Most (a file line: one for each of its eight checks).
class Findings {
 public:
  static constexpr std::size_t Most = 8;

  void Add(const char* message, int field) { items_[count_++] = Finding{message, field}; }
  const Finding* begin() const { return items_.data(); }
  const Finding* end() const { return items_.data() + count_; }
  std::size_t size() const { return count_; }

 private:
  std::array<Finding, Most> items_;
  std::size_t count_ = 0;
};

// What a session line gives: its faults, and the context of the lines after it.
struct SessionVerdict {
  Findings findings;
  RecordContext context;
};

// A session line (field 0 "------"): date and time present (last field index 2 or more), date
// by "DD-MM-YYYY", time by "HH:MM:SS", date not before the last session day (which it
// replaces otherwise), and the writer version from characters 3 and 4 of the writer mark.
SessionVerdict CheckSessionLine(const text::FieldSplit& split, const RecordContext& context);

// A file line: name at most 12 characters, description at most 152 with its quotes and not
// empty (unless fixNullDesc), size a number not 0 and not below -2, origin and from FidoNet
// addresses; from writer version 5 on also the CRC (not missing unless quietNoCrc) and,
// without quietNoCrc, the dupe sign.
Findings CheckFileLine(const text::FieldSplit& split, const RecordContext& context);

// True when crc is 1 to 8 hexadecimal digits.
bool IsValidCrc(std::string_view crc);

}  // namespace checker
