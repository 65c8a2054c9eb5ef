#pragma once

#include <cstddef>
#include <string_view>

#include "checker/record_checks.h"
#include "platform/vector_instructions.h"
#include "text/text.h"

// A quick look at a base file line, for the lines that make most of a base file: each byte of
// the line is put into bit sets (delimiters, quotes, digits, hex digits, address marks) by
// vector compares, the fields are found from those sets, and each field's check is a test of
// its bits.

namespace checker {

// True only when line, split as a base file line is (at blanks, ",", ";", "=" and tabs,
// quotes kept), is a file line (field 0 not "------") in which CheckFileLine with context finds
// no fault. False says nothing of the line: it goes through the split and the record checks,
// as do the rarer shapes that the screen leaves to them (an address with a delimiter before
// its zone, a size with a sign or a leading zero, a dupe sign in small letters). The line is
// at most 255 characters (a longer one is refused), and readable bytes from its start on may
// be read (at least its own): the screen reads the bytes after the line where it can, to look
// at whole words, but never looks at what they hold. Pure.
using FileLineScreen = bool (*)(std::string_view line, std::size_t readable,
                                const RecordContext& context);

// The screen of a text, all of whose 255 characters may be read.
inline bool ScreenText(FileLineScreen screen, const text::Text& line,
                       const RecordContext& context) {
  return screen(line.View(), text::MaxTextLength, context);
}

// The screen for the widest set of vector instructions up to set that this build has one for;
// nullptr for none, where every line goes through the split.
FileLineScreen FileLineScreenFor(platform::VectorInstructions set);

}  // namespace checker
