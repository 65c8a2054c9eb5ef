#pragma once

#include <string_view>
#include <vector>

#include "text/text.h"

// The command line as the checker sees it: argument 0 (the program's path) and arguments 1 to
// ArgumentCount(), each a text of at most 255 characters.

namespace checker {

// At most this many arguments after argument 0 are looked at: a switch position must fit in
// one byte.
constexpr int MaxArguments = 255;

class CommandLine {
 public:
  // No argument after argument 0, which is empty.
  CommandLine() = default;
  // The arguments of main; arguments beyond MaxArguments are not seen.
  CommandLine(int argc, const char* const* argv);

  int ArgumentCount() const { return static_cast<int>(arguments_.size()) - 1; }
  // Argument index (0 to ArgumentCount()); the empty text for any other index.
  const text::Text& Argument(int index) const;
  // Whether argument index fitted its text whole (an argument longer than 255 characters is
  // cut); true for an index out of range.
  bool ArgumentWhole(int index) const;

  // True when some argument from 1 on equals switchText, both upper-cased (code page 437).
  bool SwitchPresent(std::string_view switchText) const;

  // The index (1 to 255) of the last argument that, upper-cased, begins with the upper-cased
  // prefix; 0 when none does or the prefix is empty.
  int SwitchPosition(std::string_view prefix) const;

 private:
  std::vector<text::Text> arguments_ = std::vector<text::Text>(1);  // argument 0 always exists
  std::vector<int> cutArguments_;                                   // their indexes
};

}  // namespace checker
