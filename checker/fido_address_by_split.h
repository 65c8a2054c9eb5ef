#pragma once

#include <cstdint>
#include <string_view>

#include "text/fields.h"
#include "text/strings.h"

// For the tests and the fuzzer only: the address check as a split of the address at ":", "/"
// and ".", with the rules the checker splits its lines by (quotes kept), which the direct
// reading of IsFidoAddress must agree with on every text.

namespace checker {

inline bool IsFidoAddressBySplit(std::string_view address) {
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  rules.SetDelimiters(":/.");
  const text::FieldSplit split = text::SplitFields(address, text::LetterCase::Upper, rules);
  auto isNumber = [](std::string_view part) {
    std::int16_t value = 0;
    return text::TextToInt16(part, value);
  };
  auto isSeparator = [](text::FieldText separator, char c) {
    return separator.Length() == 1 && separator[0] == c;
  };
  return isNumber(split.Fields(0)) && isSeparator(split.Separators(0), ':') &&
         isNumber(split.Fields(1)) && isSeparator(split.Separators(1), '/') &&
         isNumber(split.Fields(2)) &&
         (split.Fields(3).Empty() ||
          (isSeparator(split.Separators(2), '.') && isNumber(split.Fields(3))));
}

}  // namespace checker
