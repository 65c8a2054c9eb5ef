#include "checker/fido_address.h"

#include <cstdint>

#include "text/fields.h"
#include "text/strings.h"

namespace checker {

namespace {

const text::Text AddressDelimiters = ":/.";

bool IsNumber(std::string_view part) {
  std::int16_t value = 0;
  return text::TextToInt16(part, value);
}

// True when separator is exactly the one character c (this runs twice on every file line).
bool IsSeparator(text::FieldText separator, char c) {
  return separator.Length() == 1 && separator[0] == c;
}

}  // namespace

bool IsFidoAddress(std::string_view address) {
  // The address is usually one of the line's Fields: they are saved before the split, which
  // then fills fields of its own and leaves the saved ones, the address among them, as they are.
  text::PushFields();
  text::SaveDelimiters();
  text::Delimiters = AddressDelimiters;
  text::SplitFields(address, true);

  using text::Fields;
  using text::Separators;
  const bool isAddress =
      IsNumber(Fields[0]) && IsSeparator(Separators[0], ':') && IsNumber(Fields[1]) &&
      IsSeparator(Separators[1], '/') && IsNumber(Fields[2]) &&
      (Fields[3].Empty() || (IsSeparator(Separators[2], '.') && IsNumber(Fields[3])));

  text::RestoreDelimiters();
  text::PopFields();
  return isAddress;
}

}  // namespace checker
