#pragma once

#include <string_view>

#include "text/fields.h"

// The checks of a base file line, on its split, with the state of the file's check. Each
// fault goes to the check's sink (FileCheck::LogFault); no check is skipped after a fault.

namespace checker {

class FileCheck;

// A session line (field 0 "------"): date and time present (LastFieldIndex 2 or more),
// date by "DD-MM-YYYY", time by "HH:MM:SS", date not before LastSessionDay (which it
// replaces otherwise), and WriterVersion from characters 3 and 4 of the writer mark.
void CheckSessionLine(FileCheck& check, const text::FieldSplit& split);

// A file line: name at most 12 characters, description at most 152 with its quotes and
// not empty (unless FixNullDesc), size a number not 0 and not below -2, origin and from
// FidoNet addresses; from WriterVersion 5 on also the CRC (not missing unless QuietNoCrc)
// and, without QuietNoCrc, the dupe sign.
void CheckFileLine(FileCheck& check, const text::FieldSplit& split);

// True when crc is 1 to 8 hexadecimal digits.
bool IsValidCrc(std::string_view crc);

}  // namespace checker
