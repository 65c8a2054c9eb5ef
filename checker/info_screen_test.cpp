/*
 * Checks the name cut, the box text, the date form and the keyword that brings the box up. The box
 * test spells out the labels with their blanks, so a changed column shows there. The keyword test
 * takes its expected box from InfoScreenLines instead, and so checks when the box appears, not
 * what it holds.
 */
#include "checker/info_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/build_info.h"
#include "checker/test_support.h"
#include "platform/testing.h"
#include "text/build_tools.h"

namespace checker {
namespace {

// Built apart from the rule in the code under test, so that a change of its width or character
// fails the box test.
std::string Rule() {
  std::string rule;
  for (int i = 0; i < 78; ++i) rule += "\u2500";
  return rule;
}

TEST(InfoScreen, MasterFileNameIsTheProgramFileCutTo14) {
  // The third name has 19 characters and loses "r.bin"; the fourth shows that a backslash ends a
  // directory part as a slash does.
  struct Case {
    const char* argument0;
    const char* master;
  } cases[] = {
      {"/usr/local/bin/vettrix", "vettrix"},
      {"vettrix", "vettrix"},
      {"./build/checker/vettrix-checker.bin", "vettrix-checke"},
      {"C:\\KAVORIA\\VETTRIX.EXE", "VETTRIX.EXE"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument0);
    EXPECT_EQ(MasterFileName(c.argument0), c.master);
  }
}

TEST(InfoScreen, BoxLinesInOrder) {
  const std::vector<std::string> lines = InfoScreenLines("vettrix");
  const std::vector<std::string> expected = {
      "",
      Rule(),
      " Kavoria  ver: 2.10.DPMI",
      "",
      " Last change:                   20-Apr-1999",
      " Build date:                    " + BuildDate(),
      " Development kit:               " + text::DevelopmentKitText(),
      " Module type:                   DOS DMPI .exe file",
      " Master executable file:        vettrix",
      " Operating system:              DOS 5.0 or later",
      "",
      MakerNotice()[0],
      MakerNotice()[1],
      "",
      MakerNotice()[2],
      Rule(),
      "",
  };
  EXPECT_EQ(lines, expected);
  for (const std::string& notice : MakerNotice()) EXPECT_LE(notice.size(), 78u) << notice;
  // The kit text comes from the build, so its length is not fixed here: after the 32 columns of
  // the label it has 46 left.
  EXPECT_LE(lines[6].size(), 78u) << lines[6];
}

TEST(InfoScreen, BuildDateIsWrittenDdMmmYyyy) {
  // The compiler's date pads a day of one digit with a blank, which has to become a zero to keep
  // the length at 11.
  EXPECT_EQ(DateFromCompilerDate("Apr  5 1999"), "05-Apr-1999");
  EXPECT_EQ(DateFromCompilerDate("Dec 22 2026"), "22-Dec-2026");
  // The real date differs from build to build, so only its length and its two dashes are checked.
  const std::string date = BuildDate();
  ASSERT_EQ(date.size(), 11u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[6], '-');
}

using ShowInfoScreenTest = testing::CheckerTest;

TEST_F(ShowInfoScreenTest, ShownOnlyForTheExactKeyword) {
  struct Case {
    std::vector<std::string> arguments;
    bool shown;
  } cases[] = {
      {{}, false},         {{"@INFO"}, false}, {{"@info"}, true}, {{"/A", "@info"}, true},
      {{"@info2"}, false},
  };
  for (const Case& c : cases) {
    // back() must not be called on an empty list, which the first case has.
    SCOPED_TRACE(c.arguments.size() > 0 ? c.arguments.back() : "none");
    SetArguments(c.arguments);
    ShowInfoScreen(commandLine_);
    // The last case expects nothing after two that showed the box, so the test relies on the
    // captured output being emptied when it is taken.
    const std::string console = platform::console::TakeCaptured();
    if (c.shown) {
      std::string box;
      for (const std::string& line : InfoScreenLines("vettrix")) box += line + "\n";
      EXPECT_EQ(console, box + "Press any key...\n");
    } else {
      EXPECT_EQ(console, "");
    }
  }
}

}  // namespace
}  // namespace checker
