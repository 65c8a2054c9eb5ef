#pragma once

#include <string>
#include <vector>

#include "text/fields.h"

// For the tests and the fuzzer only: an oracle for both splitters, put another way than either
// of them. It first says what every byte of the line is, then cuts the fields and separators
// out of that, so that a mistake in the splitters' way of walking a line cannot be its own.

namespace text {

struct ModelSplit {
  int last = -1;
  std::vector<std::string> fields = std::vector<std::string>(MaxFieldIndex + 1);
  std::vector<std::string> separators = std::vector<std::string>(MaxFieldIndex + 2);
};

inline ModelSplit SplitByModel(const std::string& line, const std::string& delimiters,
                               bool keepQuotes, bool upperCase) {
  // What each byte is: a separating byte (a delimiter that no open quote protects), a byte of
  // a field (as the field shows it), or nothing at all (a quote that is dropped). A quote
  // mark that is a delimiter separates and so never opens a quote.
  enum class Role { Separating, InField, Dropped };
  struct Byte {
    Role role;
    char shown;
  };
  std::vector<Byte> bytes;
  bool quoted = false;
  for (char c : line) {
    const bool delimiter = delimiters.find(c) != std::string::npos;
    if (delimiter && !quoted) {
      bytes.push_back({Role::Separating, c});
    } else if (c == '"') {
      quoted = !quoted;
      bytes.push_back({keepQuotes ? Role::InField : Role::Dropped, c});
    } else if (!quoted && upperCase && 'a' <= c && c <= 'z') {
      bytes.push_back({Role::InField, static_cast<char>(c - 'a' + 'A')});
    } else {
      bytes.push_back({Role::InField, c});
    }
  }

  // Dropped bytes count for nothing: the separating bytes on both sides of one are one run.
  // A field is a run of field bytes; the separator after field k (before the first: -1) is
  // the run of separating bytes that follows it. The 21st field is its first byte alone, and
  // nothing after it counts. Every piece keeps at most MaxTextLength bytes.
  ModelSplit split;
  bool inField = false;
  for (const Byte& byte : bytes) {
    if (byte.role == Role::Dropped) continue;
    if (byte.role == Role::Separating) {
      inField = false;
      std::string& separator = split.separators[static_cast<std::size_t>(split.last + 1)];
      if (separator.size() < MaxTextLength) separator += byte.shown;
      continue;
    }
    if (!inField) {
      inField = true;
      ++split.last;
      if (split.last == MaxFieldIndex) {
        split.fields[MaxFieldIndex] = std::string(1, byte.shown);
        return split;
      }
    }
    std::string& field = split.fields[static_cast<std::size_t>(split.last)];
    if (field.size() < MaxTextLength) field += byte.shown;
  }
  return split;
}

}  // namespace text
