/*
 * Exercises CommandLine through an argument vector built as main would receive it: whole-switch
 * matches, prefix positions, indexes out of range and both limits of 255. The helper supplies
 * argument 0, so the first string of a test's list is argument 1.
 */
#include "checker/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace {

// argv only borrows the characters of the strings, which may be temporaries of the caller. The
// tests read the result after both are gone, so CommandLine has to keep its own copies.
CommandLine Arguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"/usr/bin/vettrix"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return CommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, SwitchPresentComparesWholeArgumentsIgnoringCase) {
  // "/Cx" and "-C:a.ini" are here to show that a mere beginning, "/C" or "-C:", does not count as
  // present.
  const CommandLine line = Arguments({"x.kvb", "/m", "/Cx", "-C:a.ini"});
  struct Case {
    const char* switchText;
    bool present;
  } cases[] = {
      {"/M", true},  {"/m", true},   {"/C", false},      {"/CX", true},
      {"/A", false}, {"-C:", false}, {"-c:A.INI", true}, {"x.kvb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switchText);
    EXPECT_EQ(line.SwitchPresent(c.switchText), c.present);
  }
}

TEST(CommandLine, SwitchPositionGivesTheLastArgumentWithThePrefix) {
  struct Case {
    std::vector<std::string> arguments;
    int position;
  } cases[] = {
      {{}, 0},
      {{"/A"}, 0},
      {{"-c:D:\\CFG\\MY.INI"}, 1},
      {{"/A", "-C:one.ini", "/F", "-c:two.ini"}, 4},
      {{"-C:", "x"}, 1},
      {{"x-C:y"}, 0},  // the prefix must stand at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    EXPECT_EQ(Arguments(c.arguments).SwitchPosition("-C:"), c.position);
  }
  EXPECT_EQ(Arguments({"/A"}).SwitchPosition(""), 0);
  // No argument at all.
  const CommandLine none;
  EXPECT_EQ(none.ArgumentCount(), 0);
  EXPECT_TRUE(none.Argument(0).Empty());
}

TEST(CommandLine, ArgumentsBeyondTheCountAreEmpty) {
  const CommandLine line = Arguments({"first"});
  EXPECT_EQ(line.ArgumentCount(), 1);
  EXPECT_EQ(line.Argument(0), "/usr/bin/vettrix");
  EXPECT_EQ(line.Argument(1), "first");
  EXPECT_TRUE(line.Argument(2).Empty());
  EXPECT_TRUE(line.Argument(-1).Empty());
}

// Element 254 of the list is argument 255, the last one seen. Element 255 carries the same prefix,
// so a limit one too high would give position 256 instead of 255.
TEST(CommandLine, OnlyTheFirst255ArgumentsAndTheirFirst255CharactersAreSeen) {
  std::vector<std::string> arguments(300, "x");
  arguments[0] = std::string(300, 'a');
  arguments[254] = "-C:last.ini";  // argument 255
  arguments[255] = "-C:unseen.ini";
  arguments[299] = "/A";
  const CommandLine line = Arguments(arguments);
  EXPECT_EQ(line.ArgumentCount(), 255);
  EXPECT_EQ(line.Argument(1).Length(), 255u);
  EXPECT_EQ(line.SwitchPosition("-C:"), 255);
  EXPECT_FALSE(line.SwitchPresent("/A"));
}

}  // namespace
}  // namespace checker
