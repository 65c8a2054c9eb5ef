#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/fields.h"

// The check log "vettrix.log" in the current directory: three lines for every fault, each
// ended with CR LF.

namespace checker {

constexpr std::string_view CheckLogName = "vettrix.log";

// One entry, line ends included: message, "  #File: ", fileName, "  #Line: ", lineNumber,
// and when fieldNumber > 0, "  #Parametr: <", fieldText, ">"; then "    Line: " and the line
// between double quotes; then an empty line.
std::string FaultEntry(std::string_view message, std::string_view fileName, std::int32_t lineNumber,
                       int fieldNumber, std::string_view fieldText, std::string_view line);

// Writes the entry of a fault in the line under check (CurrentLine, BaseFileName, LineCount,
// the field fieldNumber of its split; fieldNumber 0 names no field) and increments ErrorCount. On a
// thread that checks a base file ahead of the main one the entry goes to that file's journal, and
// the main thread writes it in its turn.
void LogFault(std::string_view message, int fieldNumber, const text::FieldSplit& split);

// Writes an entry to the check log. The first fault of a run empties the log (FirstFault),
// later ones append; the log is open only here, and only on the main thread. Ends the run:
// 1 "Can't open file "vettrix.log"", with the file position, when it cannot be opened; the
// I/O code when a write or the close fails.
void WriteFaultEntry(std::string_view entry);

}  // namespace checker
