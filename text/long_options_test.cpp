/*
 * Table-driven checks of how a command line is split and what its long options decide. Each table
 * row holds an input and the result expected of it, and a loop runs the rows under a trace that
 * names the input, so a failure in one row doesn't hide the others. The first tests split whole
 * command lines through a helper that plays the part of main; the later ones start from a list of
 * options already split off. The last test also compares what was printed, so it runs in a fixture
 * that captures the console.
 */
#include "text/long_options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/testing.h"

namespace text {
namespace {

using Words = std::vector<std::string>;

// Splits words as main would get them (argument 0 first).
struct Split {
  // Both lists own their text, so they can be compared after the argv they were read from is gone.
  Words longOptions;
  // Without the null pointer that ends SplitCommandLine::arguments, which has no string form.
  Words arguments;
};

// Takes the words by value: argv needs writable char pointers, and the split's arguments point
// into these strings, which must live until they are copied into the result.
Split SplitOf(Words words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  SplitCommandLine split = TakeLongOptions(static_cast<int>(argv.size()), argv.data());
  Split result{split.longOptions, {}};
  // The closing null is checked here once for all tables; Count() leaves it out, so the loop below
  // never builds a string from it.
  EXPECT_EQ(split.arguments.back(), nullptr);
  for (int i = 0; i < split.Count(); ++i) result.arguments.emplace_back(split.Argv()[i]);
  return result;
}

// Words that were taken out must leave no gap: in the third row "x.kvb" moves from place 2 to
// place 1, where the DOS-style processing looks for it.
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

// Whether a help word stands alone is judged on the line as given, before anything is taken out.
// "--strict -h" leaves only "-h" behind and still isn't help.
TEST(TakeLongOptions, AHelpWordAloneIsHelpAndBesideAnyOtherArgumentItselfStill) {
  const struct {
    Words words;
    Words longOptions;
    Words arguments;
  } cases[] = {
      {{"vettrix", "-h"}, {"--help"}, {"vettrix"}},
      {{"vettrix", "-?"}, {"--help"}, {"vettrix"}},
      {{"msh", "/?"}, {"--help"}, {"msh"}},
      // Only these three words, as written.
      {{"vettrix", "-H"}, {}, {"vettrix", "-H"}},
      {{"vettrix", "/h"}, {}, {"vettrix", "/h"}},
      {{"vettrix", "-help"}, {}, {"vettrix", "-help"}},
      // Beside another argument, long options and "--" included, a base file or a base path.
      {{"vettrix", "-h", "/A"}, {}, {"vettrix", "-h", "/A"}},
      {{"msh", "-?", "mm_yyyy"}, {}, {"msh", "-?", "mm_yyyy"}},
      {{"vettrix", "--strict", "-h"}, {"--strict"}, {"vettrix", "-h"}},
      {{"vettrix", "--", "/?"}, {}, {"vettrix", "/?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Split split = SplitOf(c.words);
    EXPECT_EQ(split.longOptions, c.longOptions);
    EXPECT_EQ(split.arguments, c.arguments);
  }
}

// The last occurrence wins even when it has no value: "--wait=30 --wait" ends with none, not with
// 30. "--waiting" and "--wai" show that neither a longer word nor a shorter one counts as the
// option.
TEST(FindLongOption, TheLastOccurrenceGivesTheValue) {
  const struct {
    Words given;
    bool present;
    std::optional<std::string> value;
  } cases[] = {
      {{}, false, std::nullopt},
      {{"--quiet", "--waiting", "--wai"}, false, std::nullopt},
      {{"--wait"}, true, std::nullopt},
      {{"--wait=30"}, true, "30"},
      {{"--wait="}, true, ""},
      {{"--wait=30", "--wait"}, true, std::nullopt},
      {{"--wait", "--strict", "--wait=5"}, true, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    const GivenOption found = FindLongOption(c.given, "--wait");
    EXPECT_EQ(found.present, c.present);
    // Presence of a value is compared apart from its text, so that "--wait" alone stays distinct
    // from a value that was given. The text is read only when both sides have one, as an empty
    // optional must not be dereferenced.
    EXPECT_EQ(found.value.has_value(), c.value.has_value());
    if (found.value && c.value) {
      EXPECT_EQ(*found.value, *c.value);
    }
  }
}

// The accepted rows stand on both sides of the bound: 8999999999 is one below MostSeconds and is
// kept, 9000000000 equals it. The long row of nines doesn't fit in 64 bits, so reading it must
// stop at the bound before the sum overflows.
TEST(WholeSeconds, OnlyDecimalDigitsAndABoundThatNoWaitOutlasts) {
  const struct {
    std::string_view text;
    std::int64_t seconds;
  } accepted[] = {
      {"0", 0},
      {"1", 1},
      {"007", 7},
      {"86400", 86400},
      {"8999999999", 8'999'999'999},
      {"9000000000", MostSeconds},
      {"99999999999999999999999999", MostSeconds},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(IsWholeSeconds(c.text));
    EXPECT_EQ(WholeSeconds(c.text), c.seconds);
  }
  // Signs, blanks, fractions, exponents, units and hexadecimal prefixes are all refused, even
  // where a common number parser would take them or stop after the leading digits.
  for (std::string_view refused : {"", "-1", "+1", "1.5", "1e3", " 1", "1 ", "5s", "0x10", "x"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(IsWholeSeconds(refused));
  }
}

// The text depends on the limit alone: the row that doesn't wait has no seconds either, and so
// gives the same words as a wait without limit.
TEST(LockWaitOf, NoWaitWithoutTheOptionNoLimitWithoutAValue) {
  const struct {
    Words given;
    bool waits;
    std::optional<std::int64_t> seconds;
    std::string said;
  } cases[] = {
      {{"--strict"}, false, std::nullopt, "waiting until it is free"},
      {{"--wait"}, true, std::nullopt, "waiting until it is free"},
      {{"--wait=1"}, true, 1, "waiting up to 1 second"},
      {{"--wait=90"}, true, 90, "waiting up to 90 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    const platform::LockWait wait = LockWaitOf(c.given);
    EXPECT_EQ(wait.waits, c.waits);
    EXPECT_EQ(wait.seconds, c.seconds);
    EXPECT_EQ(WaitingText(wait), c.said);
  }
}

// With argc 0 there isn't even an argument 0, and argv is null and must not be read. The closing
// null is still added, so Count() is 1 - 1 = 0.
TEST(TakeLongOptions, AnEmptyCommandLineGivesNoArgument) {
  SplitCommandLine split = TakeLongOptions(0, nullptr);
  EXPECT_EQ(split.Count(), 0);
  EXPECT_TRUE(split.longOptions.empty());
  // A fatal check, because the next line reads element 0.
  ASSERT_EQ(split.arguments.size(), 1u);
  EXPECT_EQ(split.arguments[0], nullptr);
}

// One option takes a value and three don't, so both forms of help line and both kinds of refusal
// can be reached.
constexpr std::array<LongOption, 4> Known = {{
    {"--help", "show this text"},
    {"--version", "show the version"},
    {"--strict", "exit code 10 on faults"},
    {"--wait", "wait", "SECONDS", IsWholeSeconds, "a whole number of seconds"},
}};
constexpr std::array<std::string_view, 2> Usage = {"", "Usage:  prog file"};
const std::array<std::string, 2> Version = {"prog 2.10", "GCC, C++20"};

// The width counts the value's name too: "--wait[=SECONDS]" has 16 characters, so "--help" with
// its 6 gets 10 blanks more before the dash.
TEST(LongOptionLines, PadsTheNamesToTheLongest) {
  EXPECT_EQ(LongOptionLines(Known), (Words{"Long options, anywhere on the command line:",
                                           "        --help           - show this text",
                                           "        --version        - show the version",
                                           "        --strict         - exit code 10 on faults",
                                           "        --wait[=SECONDS] - wait"}));
}

class DecideLongOptionsFirstTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::console::CaptureForTests(); }
  // Runs after a failed test body as well, so the capture isn't left on for the tests that follow.
  void TearDown() override { platform::ResetTestSeams(); }
};

TEST_F(DecideLongOptionsFirstTest, RefusesTheUnknownFirstThenHelpThenVersion) {
  const std::string help =
      "\nUsage:  prog file\nLong options, anywhere on the command line:\n"
      "        --help           - show this text\n"
      "        --version        - show the version\n"
      "        --strict         - exit code 10 on faults\n"
      "        --wait[=SECONDS] - wait\n";
  const std::string refusedValue =
      "prog: --wait=%: the value must be a whole number of seconds; see prog --help\n";
  // Works on a copy of the pattern, so each row starts from the "%" again: refused("1.5") gives
  // "prog: --wait=1.5: the value must be ...". The return type is deduced as a string, not as the
  // reference that replace returns, so nothing refers to the local copy.
  auto refused = [&](std::string_view value) {
    std::string line = refusedValue;
    return line.replace(line.find('%'), 1, value);
  };
  // Rows with two options fix the precedence: a refusal beats --help wherever it stands, and
  // --help beats --version though it comes later.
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
      // A value only where the option takes one, and only one that passes its test.
      {{"--wait", "--wait=0", "--wait=3600"}, std::nullopt, ""},
      {{"--wait=3600", "--help"}, 0, help},
      {{"--strict=1"}, 64, "prog: unknown option --strict=1; see prog --help\n"},
      {{"--wait5"}, 64, "prog: unknown option --wait5; see prog --help\n"},
      {{"--wait=1.5", "--help"}, 64, refused("1.5")},
      {{"--wait="}, 64, refused("")},
      {{"--wait=-1"}, 64, refused("-1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    EXPECT_EQ(DecideLongOptionsFirst("prog", c.given, Known, Usage, Version), c.decided);
    // Taken in every round, also where nothing should be shown, since each row expects its own
    // output alone.
    EXPECT_EQ(platform::console::TakeCaptured(), c.shown);
  }
}

}  // namespace
}  // namespace text
