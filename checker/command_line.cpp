/*
 * Copies the arguments into texts of bounded length and answers switch queries by scanning them
 * from argument 1 on. Cut arguments are remembered by index, since the stored text no longer shows
 * the loss.
 */
#include "checker/command_line.h"

#include <algorithm>

#include "text/strings.h"

namespace checker {

namespace {

// Lives as long as the program, so Argument can return a reference to it.
const text::Text emptyText;

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  if (argc > 0 && argv[0] != nullptr) arguments_[0] = argv[0];
  for (int i = 1; i < argc && i <= MaxArguments; ++i) {
    arguments_.emplace_back(argv[i]);
    // Measured on the original: 300 characters are noted as cut, exactly 255 are not.
    if (std::string_view(argv[i]).size() > text::MaxTextLength) cutArguments_.push_back(i);
  }
}

bool CommandLine::ArgumentWhole(int index) const {
  return std::find(cutArguments_.begin(), cutArguments_.end(), index) == cutArguments_.end();
}

const text::Text& CommandLine::Argument(int index) const {
  if (index < 0 || index > ArgumentCount()) return emptyText;
  return arguments_[static_cast<std::size_t>(index)];
}

bool CommandLine::SwitchPresent(std::string_view switchText) const {
  const text::Text wanted = text::UpperText(switchText);
  for (int i = 1; i <= ArgumentCount(); ++i) {
    if (text::UpperText(Argument(i)) == wanted) return true;
  }
  return false;
}

int CommandLine::SwitchPosition(std::string_view prefix) const {
  const text::Text wanted = text::UpperText(prefix);
  // Every text begins with an empty prefix, so the scan would report the last argument.
  if (wanted.Empty()) return 0;
  int position = 0;
  for (int i = 1; i <= ArgumentCount(); ++i) {
    if (text::UpperText(Argument(i)).View().starts_with(wanted.View())) position = i;
  }
  return position;
}

}  // namespace checker
