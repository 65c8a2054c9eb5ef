#include "text/long_options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/console.h"

namespace text {
namespace {

using Words = std::vector<std::string>;

// Splits words as main would get them (argument 0 first).
struct Split {
  Words longOptions;
  Words arguments;
};

Split SplitOf(Words words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  SplitCommandLine split = TakeLongOptions(static_cast<int>(argv.size()), argv.data());
  Split result{split.longOptions, {}};
  EXPECT_EQ(split.arguments.back(), nullptr);
  for (int i = 0; i < split.Count(); ++i) result.arguments.emplace_back(split.Argv()[i]);
  return result;
}

TEST(TakeLongOptions, TakesOutEveryLongOptionAndKeepsTheDosArgumentsInTheirOrder) {
  const struct {
    Words words;
    Words longOptions;
    Words arguments;
  } cases[] = {
      {{"vettrix"}, {}, {"vettrix"}},
      {{"vettrix", "/A"}, {}, {"vettrix", "/A"}},
      // Anywhere on the line; the DOS argument 1 stays argument 1.
      {{"vettrix", "--strict", "x.kvb", "/C"}, {"--strict"}, {"vettrix", "x.kvb", "/C"}},
      {{"vettrix", "x.kvb", "--strict", "/C", "--help"},
       {"--strict", "--help"},
       {"vettrix", "x.kvb", "/C"}},
      // One dash is DOS-style: -C:config stays.
      {{"vettrix", "-C:my.ini", "-x", "/M"}, {}, {"vettrix", "-C:my.ini", "-x", "/M"}},
      // Unknown ones are taken out too, for the caller to refuse; "=" is part of the word.
      {{"msh", "--bogus", "--help=x", "bases"}, {"--bogus", "--help=x"}, {"msh", "bases"}},
      // "--" ends the long options: a base file may be named "--old.kvb".
      {{"vettrix", "--strict", "--", "--old.kvb", "--help"},
       {"--strict"},
       {"vettrix", "--old.kvb", "--help"}},
      {{"vettrix", "--"}, {}, {"vettrix"}},
      // Argument 0 is the program's path, whatever it looks like.
      {{"--odd-path", "--version"}, {"--version"}, {"--odd-path"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Split split = SplitOf(c.words);
    EXPECT_EQ(split.longOptions, c.longOptions);
    EXPECT_EQ(split.arguments, c.arguments);
  }
}

TEST(TakeLongOptions, AnEmptyCommandLineGivesNoArgument) {
  SplitCommandLine split = TakeLongOptions(0, nullptr);
  EXPECT_EQ(split.Count(), 0);
  EXPECT_TRUE(split.longOptions.empty());
  ASSERT_EQ(split.arguments.size(), 1u);
  EXPECT_EQ(split.arguments[0], nullptr);
}

constexpr std::array<LongOption, 3> Known = {{
    {"--help", "show this text"},
    {"--version", "show the version"},
    {"--strict", "exit code 10 on faults"},
}};
constexpr std::array<std::string_view, 2> Usage = {"", "Usage:  prog file"};
const std::array<std::string, 2> Version = {"prog 2.10", "GCC, C++20"};

TEST(LongOptionLines, PadsTheNamesToTheLongest) {
  EXPECT_EQ(LongOptionLines(Known),
            (Words{"Long options, anywhere on the command line:",
                   "        --help    - show this text", "        --version - show the version",
                   "        --strict  - exit code 10 on faults"}));
}

class DecideLongOptionsFirstTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::console::CaptureForTests(); }
  void TearDown() override { platform::console::EndCaptureForTests(); }
};

TEST_F(DecideLongOptionsFirstTest, RefusesTheUnknownFirstThenHelpThenVersion) {
  const std::string help =
      "\nUsage:  prog file\nLong options, anywhere on the command line:\n"
      "        --help    - show this text\n        --version - show the version\n"
      "        --strict  - exit code 10 on faults\n";
  const struct {
    Words given;
    std::optional<int> decided;
    std::string shown;
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--strict"}, std::nullopt, ""},
      {{"--version"}, 0, "prog 2.10\nGCC, C++20\n"},
      {{"--version", "--help"}, 0, help},
      {{"--strict", "--help"}, 0, help},
      {{"--help", "--bogus"}, 64, "prog: unknown option --bogus; see prog --help\n"},
      {{"--Help"}, 64, "prog: unknown option --Help; see prog --help\n"},
      {{"--help=yes"}, 64, "prog: unknown option --help=yes; see prog --help\n"},
      {{"--hel"}, 64, "prog: unknown option --hel; see prog --help\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    EXPECT_EQ(DecideLongOptionsFirst("prog", c.given, Known, Usage, Version), c.decided);
    EXPECT_EQ(platform::console::TakeCaptured(), c.shown);
  }
}

}  // namespace
}  // namespace text
