#include "checker/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace {

void SetArguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"/usr/bin/vettrix"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, SwitchPresentComparesWholeArgumentsIgnoringCase) {
  SetArguments({"x.kvb", "/m", "/Cx", "-C:a.ini"});
  struct Case {
    const char* switchText;
    bool present;
  } cases[] = {
      {"/M", true},  {"/m", true},   {"/C", false},      {"/CX", true},
      {"/A", false}, {"-C:", false}, {"-c:A.INI", true}, {"x.kvb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switchText);
    EXPECT_EQ(SwitchPresent(c.switchText), c.present);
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
    SetArguments(c.arguments);
    EXPECT_EQ(SwitchPosition("-C:"), c.position);
  }
  SetArguments({"/A"});
  EXPECT_EQ(SwitchPosition(""), 0);
}

TEST(CommandLine, ArgumentsBeyondTheCountAreEmpty) {
  SetArguments({"first"});
  EXPECT_EQ(ArgumentCount(), 1);
  EXPECT_EQ(Argument(0), "/usr/bin/vettrix");
  EXPECT_EQ(Argument(1), "first");
  EXPECT_TRUE(Argument(2).Empty());
  EXPECT_TRUE(Argument(-1).Empty());
}

TEST(CommandLine, OnlyTheFirst255ArgumentsAndTheirFirst255CharactersAreSeen) {
  std::vector<std::string> arguments(300, "x");
  arguments[0] = std::string(300, 'a');
  arguments[254] = "-C:last.ini";  // argument 255
  arguments[255] = "-C:unseen.ini";
  arguments[299] = "/A";
  SetArguments(arguments);
  EXPECT_EQ(ArgumentCount(), 255);
  EXPECT_EQ(Argument(1).Length(), 255u);
  EXPECT_EQ(SwitchPosition("-C:"), 255);
  EXPECT_FALSE(SwitchPresent("/A"));
}

}  // namespace
}  // namespace checker
