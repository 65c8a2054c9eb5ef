#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
SplitCommandLine TakeLongOptions(int argc, char** argv);

// One long option a program knows, and what its --help says of it.
struct LongOption {
  std::string_view name;  // "--help"
  std::string_view help;  // "show this text"
};

// True when given holds name exactly.
bool HasLongOption(const std::vector<std::string>& given, std::string_view name);

// The lines that --help shows after the usage text: a heading, then one line per option,
// "        --name    - help", the names padded to the longest.
std::vector<std::string> LongOptionLines(std::span<const LongOption> known);

// "<program>: unknown option <option>; see <program> --help"
std::string UnknownOptionLine(std::string_view program, std::string_view option);

// What a run's long options decide before anything else of the run, and what they show, on the
// console: the first long option that is not among known is refused with UnknownOptionLine and
// RefusedCommandLine; otherwise --help shows usage, then LongOptionLines, and gives 0; otherwise
// --version shows versionLines and gives 0. Gives nothing, and shows nothing, when the run goes
// on.
std::optional<int> DecideLongOptionsFirst(std::string_view program,
                                          const std::vector<std::string>& given,
                                          std::span<const LongOption> known,
                                          std::span<const std::string_view> usage,
                                          std::span<const std::string> versionLines);

}  // namespace text
