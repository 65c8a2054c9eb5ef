#pragma once

#include <ostream>

#include "text/fields.h"
#include "text/text.h"

// Lets test failures show a Text or a field as its characters.

namespace text {

inline void PrintTo(const Text& value, std::ostream* out) { *out << '"' << value.View() << '"'; }
inline void PrintTo(FieldText value, std::ostream* out) { *out << '"' << value.View() << '"'; }

}  // namespace text
