/*
 * Separates the long options from the other words of a command line, then checks and answers them.
 * TakeLongOptions makes the two lists, and the remaining functions work on the list of given
 * options. DecideLongOptionsFirst holds that list against the known options and either returns an
 * exit code or lets the program go on. After that, LockWaitOf can read the wait option, relying on
 * its value having passed the check.
 */
#include "text/long_options.h"

#include <algorithm>

#include "platform/console.h"

namespace text {

namespace {

constexpr std::string_view LongOptionStart = "--";
constexpr std::string_view LongOptionIndent = "        ";
constexpr std::string_view HelpWords[] = {"-h", "-?", "/?"};

bool IsHelpWord(std::string_view word) {
  return std::find(std::begin(HelpWords), std::end(HelpWords), word) != std::end(HelpWords);
}

// The option as --help lists it: "--wait[=SECONDS]".
std::string ListedName(const LongOption& option) {
  std::string name(option.name);
  if (!option.valueName.empty()) name.append("[=").append(option.valueName).append("]");
  return name;
}

// The value of word when it is option=value.
std::optional<std::string_view> ValueIn(std::string_view word, std::string_view option) {
  // The size test also keeps word[option.size()] in range. For "--wait", "--wait=5" gives "5" and
  // "--wait=" gives an empty value, while "--wait" and "--waiter=5" give none. The result points
  // into word.
  if (word.size() <= option.size() || !word.starts_with(option) || word[option.size()] != '=') {
    return std::nullopt;
  }
  return word.substr(option.size() + 1);
}

}  // namespace

SplitCommandLine TakeLongOptions(int argc, char** argv) {
  SplitCommandLine split;
  if (argc > 0) split.arguments.push_back(argv[0]);
  // A help word counts only when it is the sole argument; beside others it stays an ordinary
  // argument. The list ends in a null pointer, as argv does.
  if (argc == 2 && IsHelpWord(argv[1])) {
    split.longOptions.emplace_back("--help");
    split.arguments.push_back(nullptr);
    return split;
  }
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (ended || !word.starts_with(LongOptionStart)) {
      split.arguments.push_back(argv[i]);
    } else if (word == LongOptionStart) {
      // The first "--" is dropped, and whatever follows it is an argument, even another "--" or a
      // word that begins with it.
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

// The last mention wins, value included: "--wait=5" followed by "--wait" is present without a
// value.
GivenOption FindLongOption(const std::vector<std::string>& given, std::string_view name) {
  GivenOption found;
  for (const std::string& word : given) {
    if (word == name) {
      found = {true, std::nullopt};
    } else if (const std::optional<std::string_view> value = ValueIn(word, name)) {
      found = {true, value};
    }
  }
  return found;
}

bool IsWholeSeconds(std::string_view value) {
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only, as IsWholeSeconds accepts them. The cap is applied after each digit, so a
// very long number stops early and does not keep growing.
std::int64_t WholeSeconds(std::string_view value) {
  std::int64_t seconds = 0;
  for (char c : value) {
    seconds = seconds * 10 + (c - '0');
    if (seconds >= MostSeconds) return MostSeconds;
  }
  return seconds;
}

platform::LockWait LockWaitOf(const std::vector<std::string>& given) {
  const GivenOption wait = FindLongOption(given, WaitOption.name);
  platform::LockWait lockWait;
  lockWait.waits = wait.present;
  // Left unset for a bare option, which WaitingText reports as a wait without limit.
  if (wait.value) lockWait.seconds = WholeSeconds(*wait.value);
  return lockWait;
}

std::string WaitingText(const platform::LockWait& wait) {
  if (!wait.seconds) return "waiting until it is free";
  std::string text = "waiting up to " + std::to_string(*wait.seconds);
  text.append(*wait.seconds == 1 ? " second" : " seconds");
  return text;
}

std::vector<std::string> LongOptionLines(std::span<const LongOption> known) {
  std::size_t width = 0;
  // The widest name sets the column, so the padding below cannot go negative. "--wait[=SECONDS]"
  // has 16 characters; if it is the widest, "--help" gets 10 blanks.
  for (const LongOption& option : known) width = std::max(width, ListedName(option).size());
  std::vector<std::string> lines = {"Long options, anywhere on the command line:"};
  for (const LongOption& option : known) {
    const std::string name = ListedName(option);
    std::string line(LongOptionIndent);
    line.append(name).append(width - name.size(), ' ');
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

std::string RefusedValueLine(std::string_view program, std::string_view option,
                             std::string_view rule) {
  std::string line(program);
  line.append(": ").append(option).append(": the value must be ").append(rule);
  line.append("; see ").append(program).append(" --help");
  return line;
}

std::optional<int> DecideLongOptionsFirst(std::string_view program,
                                          const std::vector<std::string>& given,
                                          std::span<const LongOption> known,
                                          std::span<const std::string_view> usage,
                                          std::span<const std::string> versionLines) {
  // Every option is checked before any is acted on, so --help next to an unknown option is
  // refused. That also means --help and --version must themselves be in known. An option with a
  // valueName matches with or without "=value", and isValidValue is asked only when a value was
  // given.
  for (const std::string& option : given) {
    const LongOption* matched = nullptr;
    std::optional<std::string_view> value;
    for (const LongOption& k : known) {
      if (k.name == option) {
        matched = &k;
      } else if (!k.valueName.empty() && (value = ValueIn(option, k.name))) {
        matched = &k;
      }
      if (matched != nullptr) break;
    }
    if (matched == nullptr) {
      platform::console::WriteLine(UnknownOptionLine(program, option));
      return RefusedCommandLine;
    }
    if (value && !matched->isValidValue(*value)) {
      platform::console::WriteLine(RefusedValueLine(program, option, matched->valueRule));
      return RefusedCommandLine;
    }
  }
  // Help comes before version when both are given.
  if (HasLongOption(given, "--help")) {
    for (std::string_view line : usage) platform::console::WriteLine(line);
    for (const std::string& line : LongOptionLines(known)) platform::console::WriteLine(line);
    return 0;
  }
  if (HasLongOption(given, "--version")) {
    for (const std::string& line : versionLines) platform::console::WriteLine(line);
    return 0;
  }
  // No exit code: the program carries on with its work.
  return std::nullopt;
}

}  // namespace text
