#include "checker/command_line.h"

#include <vector>

#include "text/strings.h"

namespace checker {

namespace {

std::vector<text::Text> arguments(1);  // argument 0 always exists
const text::Text emptyText;

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  arguments.assign(1, text::Text());
  if (argc > 0 && argv[0] != nullptr) arguments[0] = argv[0];
  for (int i = 1; i < argc && i <= MaxArguments; ++i) arguments.emplace_back(argv[i]);
}

int ArgumentCount() { return static_cast<int>(arguments.size()) - 1; }

const text::Text& Argument(int index) {
  if (index < 0 || index > ArgumentCount()) return emptyText;
  return arguments[static_cast<std::size_t>(index)];
}

bool SwitchPresent(std::string_view switchText) {
  const text::Text wanted = text::UpperText(switchText);
  for (int i = 1; i <= ArgumentCount(); ++i) {
    if (text::UpperText(Argument(i)) == wanted) return true;
  }
  return false;
}

int SwitchPosition(std::string_view prefix) {
  const text::Text wanted = text::UpperText(prefix);
  if (wanted.Empty()) return 0;
  int position = 0;
  for (int i = 1; i <= ArgumentCount(); ++i) {
    if (text::UpperText(Argument(i)).View().starts_with(wanted.View())) position = i;
  }
  return position;
}

}  // namespace checker
