#pragma once

#include <string>
#include <vector>

#include "text/fields.h"

// For the tests and the fuzzer only: the splitter's rules one byte at a time, as plainly as
// they can be put, which is what the fast split (whole blocks of bytes, bit sets, pieces of
// the line in place) must give for every line.

namespace text {

struct ModelSplit {
  int last = -1;
  std::vector<std::string> fields = std::vector<std::string>(MaxFieldIndex + 1);
  std::vector<std::string> separators = std::vector<std::string>(MaxFieldIndex + 2);
};

inline ModelSplit SplitByModel(const std::string& line, const std::string& delimiters,
                               bool keepQuotes, bool upperCase) {
  ModelSplit split;
  bool newField = true;
  bool inQuote = false;
  auto append = [](std::string& text, char c) {
    if (text.size() < MaxTextLength) text += c;
  };
  // Starts the next field when a delimiter came before; false for the 21st.
  auto beginField = [&]() {
    if (newField) ++split.last;
    newField = false;
    return split.last < MaxFieldIndex;
  };
  for (char c : line) {
    if (!inQuote && delimiters.find(c) != std::string::npos) {
      append(split.separators[split.last + 1], c);
      newField = true;
      continue;
    }
    if (inQuote || c != '"') {
      if (inQuote && c == '"') {
        inQuote = false;
      } else {
        if (!inQuote && upperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!beginField()) {
          split.fields[MaxFieldIndex] = std::string(1, c);
          return split;
        }
        append(split.fields[split.last], c);
        continue;
      }
    } else {
      inQuote = true;
    }
    if (!keepQuotes) continue;
    if (!beginField()) {
      split.fields[MaxFieldIndex] = "\"";
      return split;
    }
    append(split.fields[split.last], '"');
  }
  return split;
}

}  // namespace text
