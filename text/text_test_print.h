#pragma once

#include <ostream>

#include "text/text.h"

// Lets test failures show a Text as its characters.

namespace text {

inline void PrintTo(const Text& value, std::ostream* out) { *out << '"' << value.View() << '"'; }

}  // namespace text
