#include "text/long_options.h"

#include <algorithm>

#include "platform/console.h"

namespace text {

namespace {

constexpr std::string_view LongOptionStart = "--";
constexpr std::string_view LongOptionIndent = "        ";

}  // namespace

SplitCommandLine TakeLongOptions(int argc, char** argv) {
  SplitCommandLine split;
  if (argc > 0) split.arguments.push_back(argv[0]);
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (ended || !word.starts_with(LongOptionStart)) {
      split.arguments.push_back(argv[i]);
    } else if (word == LongOptionStart) {
      ended = true;
    } else {
      split.longOptions.emplace_back(word);
    }
  }
  split.arguments.push_back(nullptr);
  return split;
}

bool HasLongOption(const std::vector<std::string>& given, std::string_view name) {
  return std::find(given.begin(), given.end(), name) != given.end();
}

std::vector<std::string> LongOptionLines(std::span<const LongOption> known) {
  std::size_t width = 0;
  for (const LongOption& option : known) width = std::max(width, option.name.size());
  std::vector<std::string> lines = {"Long options, anywhere on the command line:"};
  for (const LongOption& option : known) {
    std::string line(LongOptionIndent);
    line.append(option.name).append(width - option.name.size(), ' ');
    line.append(" - ").append(option.help);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string UnknownOptionLine(std::string_view program, std::string_view option) {
  std::string line(program);
  line.append(": unknown option ").append(option).append("; see ");
  line.append(program).append(" --help");
  return line;
}

std::optional<int> DecideLongOptionsFirst(std::string_view program,
                                          const std::vector<std::string>& given,
                                          std::span<const LongOption> known,
                                          std::span<const std::string_view> usage,
                                          std::span<const std::string> versionLines) {
  for (const std::string& option : given) {
    const bool isKnown = std::any_of(known.begin(), known.end(),
                                     [&](const LongOption& k) { return k.name == option; });
    if (!isKnown) {
      platform::console::WriteLine(UnknownOptionLine(program, option));
      return RefusedCommandLine;
    }
  }
  if (HasLongOption(given, "--help")) {
    for (std::string_view line : usage) platform::console::WriteLine(line);
    for (const std::string& line : LongOptionLines(known)) platform::console::WriteLine(line);
    return 0;
  }
  if (HasLongOption(given, "--version")) {
    for (const std::string& line : versionLines) platform::console::WriteLine(line);
    return 0;
  }
  return std::nullopt;
}

}  // namespace text
