#include "platform/ascii_case.h"
#include "text/fields.h"
#include "text/split_writer.h"

// The splitter's rules one byte after another, as plainly as they can be put: the statement of
// the split that the fast splitter is held to.

namespace text {

void SplitFieldsPlainlyInto(FieldSplit& split, std::string_view line, LetterCase letterCase,
                            const SplitRules& rules) {
  PieceWriter out(split);
  int last = -1;
  bool newField = true;
  bool inQuote = false;
  // Starts the next field when a delimiter came before; false when that field is the 21st,
  // which gets its first character only and ends the split.
  auto beginField = [&]() {
    if (newField) {
      ++last;
      out.BeginField(last);
      newField = false;
    }
    return last < MaxFieldIndex;
  };
  auto field = [&](char c) {
    if (!beginField()) {
      out.AppendToField(MaxFieldIndex, c);
      return false;
    }
    out.AppendToField(last, c);
    return true;
  };

  for (char c : line) {
    if (!inQuote && rules.IsDelimiter(c)) {
      out.AppendToSeparator(last, c);
      newField = true;
      continue;
    }
    if (c == '"') {
      // A quote opens or closes a quoted part, and stays in the field only with KeepQuotes.
      inQuote = !inQuote;
      if (rules.KeepQuotes() && !field(c)) break;
      continue;
    }
    if (!inQuote && letterCase == LetterCase::Upper) c = platform::UpperAscii(c);
    if (!field(c)) break;
  }
  out.Finish(last + 1);
}

FieldSplit SplitFieldsPlainly(std::string_view line, LetterCase letterCase,
                              const SplitRules& rules) {
  FieldSplit split;
  SplitFieldsPlainlyInto(split, line, letterCase, rules);
  return split;
}

#if !defined(__SSE2__)
// Without the vector instructions the fast splitter is written for, the plain one serves.
void SplitFieldsFastInto(FieldSplit& split, std::string_view line, LetterCase letterCase,
                         const SplitRules& rules) {
  SplitFieldsPlainlyInto(split, line, letterCase, rules);
}

FieldSplit SplitFieldsFast(std::string_view line, LetterCase letterCase, const SplitRules& rules) {
  return SplitFieldsPlainly(line, letterCase, rules);
}
#endif

}  // namespace text
