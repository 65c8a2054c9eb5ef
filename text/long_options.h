#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_lock.h"

// GNU-style long options ("--help"), for what the DOS tools never had. They are taken out of
// the command line before the DOS-style processing, so that no DOS argument changes its number
// or its meaning, and --help, --version and an unknown long option are decided before anything
// else of a run.

namespace text {

// The exit code of a command line that is refused (EX_USAGE of sysexits.h).
constexpr int RefusedCommandLine = 64;

// The command line split in two.
struct SplitCommandLine {
  // The long options, as written and in the order given.
  std::vector<std::string> longOptions;
  // Argument 0 and the other arguments in their order, then a null pointer: an argv for the
  // DOS-style processing, with Count() as its argc.
  std::vector<char*> arguments;

  int Count() const { return static_cast<int>(arguments.size()) - 1; }
  char** Argv() { return arguments.data(); }
};

// Takes every argument from 1 on that begins with "--" out of argv (argc words). "--" alone is
// taken out as well and ends the long options: every argument after it stays, so that a base
// file whose name begins with "--" can still be named. The pointers point into argv.
// A command line of one argument that is "-h", "-?" or "/?", where users of other tools look
// for help, is taken as "--help"; beside any other argument those words stay what they are.
SplitCommandLine TakeLongOptions(int argc, char** argv);

// One long option a program knows, and what its --help says of it.
struct LongOption {
  std::string_view name;  // "--help"
  std::string_view help;  // "show this text"
  // An option that may be given a value, as name=value: the value's name in the help
  // ("SECONDS" lists "--wait[=SECONDS]"), the test a value must pass and what that test asks
  // for ("a whole number of seconds"). Empty and null for an option that takes none.
  std::string_view valueName = {};
  bool (*isValidValue)(std::string_view value) = nullptr;
  std::string_view valueRule = {};
};

// True when given holds name exactly.
bool HasLongOption(const std::vector<std::string>& given, std::string_view name);

// What given says of an option that may take a value: whether it is there (as name or
// name=value), and the value of its last occurrence (none when that is name alone).
struct GivenOption {
  bool present = false;
  std::optional<std::string_view> value;
};
GivenOption FindLongOption(const std::vector<std::string>& given, std::string_view name);

// A whole number of seconds: one or more decimal digits and nothing else. A number beyond
// MostSeconds reads as MostSeconds (some three centuries), which no wait outlasts.
constexpr std::int64_t MostSeconds = 9'000'000'000;
bool IsWholeSeconds(std::string_view value);
// The number that IsWholeSeconds accepted.
std::int64_t WholeSeconds(std::string_view value);

// --wait[=SECONDS], the same in both programs: a run that finds its base directory held by
// another run waits for it.
constexpr LongOption WaitOption = {"--wait", "wait for another run to free the base directory",
                                   "SECONDS", IsWholeSeconds, "a whole number of seconds"};
// What --wait in given asks of the directory lock: no wait without it, no limit without a value.
platform::LockWait LockWaitOf(const std::vector<std::string>& given);
// What a run that waits says of its wait: "waiting up to <n> seconds" ("1 second"), or
// "waiting until it is free" without a limit.
std::string WaitingText(const platform::LockWait& wait);

// The lines that --help shows after the usage text: a heading, then one line per option,
// "        --name    - help", the names padded to the longest.
std::vector<std::string> LongOptionLines(std::span<const LongOption> known);

// "<program>: unknown option <option>; see <program> --help"
std::string UnknownOptionLine(std::string_view program, std::string_view option);

// "<program>: <option>: the value must be <rule>; see <program> --help", for a value that its
// option's test refuses.
std::string RefusedValueLine(std::string_view program, std::string_view option,
                             std::string_view rule);

// What a run's long options decide before anything else of the run, and what they show, on the
// console: the first long option that is not among known, or whose value its test refuses, is
// refused with UnknownOptionLine or RefusedValueLine and RefusedCommandLine; otherwise --help shows
// usage, then LongOptionLines, and gives 0; otherwise
// --version shows versionLines and gives 0. Gives nothing, and shows nothing, when the run goes
// on.
std::optional<int> DecideLongOptionsFirst(std::string_view program,
                                          const std::vector<std::string>& given,
                                          std::span<const LongOption> known,
                                          std::span<const std::string_view> usage,
                                          std::span<const std::string> versionLines);

}  // namespace text
