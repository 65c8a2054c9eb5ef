/*
 * Runs ParseOptions and ReadConfiguration against files written to a test directory, and compares
 * the settings they leave, or the exit code and console text when they end the run. SetUp writes a
 * small configuration and a lastmon file, which a test replaces or removes before it parses. The
 * settings object is shared by the cases of a table, so the loops call ResetSettings before the
 * next parse. An unquoted BASEPATH is expected in upper case with a backslash at its end, because
 * that is the form in which reading the configuration leaves it.
 */
#include "checker/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker/configuration.h"
#include "checker/settings.h"
#include "checker/test_support.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "text/fields.h"

namespace checker {
namespace {

// The clock of these tests stands on 21 December 2024.
class OptionsTest : public testing::CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    std::filesystem::create_directory(dir_ / "bases");
    // No BASEMASK is given, so tests that keep this configuration get the mask mm_yyyy: /M gives
    // 12_2024.
    Write("kvra.ini", "BASEPATH bases\r\n");
    // A line of 6 characters, read by "m yyyy": /L selects April 1999, a month well away from the
    // clock's, so the two switches cannot be confused.
    Write("bases/lastmon", "4 1999\r\n");
  }

  // The exit code of a run that ParseOptions ends, and the console it leaves.
  int ParseEnding(std::string& console) {
    // A fatal error reaches the test as a thrown platform::RunEnd, which carries the exit code;
    // console is set only on that path.
    try {
      ParseOptions(commandLine_, settings_);
    } catch (const platform::RunEnd& end) {
      console = platform::console::TakeCaptured();
      return end.exitCode;
    }
    // ADD_FAILURE records the failure and goes on, where FAIL could not stand in a function that
    // returns a value. The -1 matches none of the exit codes expected here.
    ADD_FAILURE() << "ParseOptions returned";
    return -1;
  }
};

// /M wins over /L, /A wins over both, and any of the three wins over a name in argument 1. The
// rows in small letters show that switches match in either case. With "/C" alone, argument 1 is
// the switch itself, and it becomes the base file name as well.
TEST_F(OptionsTest, BaseFileNameFollowsTheSwitchPrecedence) {
  struct Case {
    std::vector<std::string> arguments;
    const char* baseFileName;
    bool checkAll;
  } cases[] = {
      {{}, "", false},
      {{"x.kvb"}, "x.kvb", false},
      {{"x.kvb", "/M"}, "BASES\\12_2024.kvb", false},
      {{"/m", "/L"}, "BASES\\12_2024.kvb", false},
      {{"/l"}, "BASES\\04_1999.kvb", false},
      {{"/L", "/A"}, "BASES\\*.kvb", true},
      {{"x.kvb", "/a"}, "BASES\\*.kvb", true},
      {{"/C"}, "/C", false},
      {{"@info"}, "@info", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseFileName);
    ResetSettings();
    SetArguments(c.arguments);
    ParseOptions(commandLine_, settings_);
    EXPECT_EQ(settings_.BaseFileName, c.baseFileName);
    EXPECT_EQ(settings_.CheckAll, c.checkAll);
  }
}

// The switches stand after the file name here, so a parser that looked only at the first argument
// would fail. The second half parses without them and shows that the flags stay false unless asked
// for.
TEST_F(OptionsTest, FlagsAreSetByTheirSwitchesAnywhere) {
  SetArguments({"x.kvb", "/f", "/c"});
  ParseOptions(commandLine_, settings_);
  EXPECT_TRUE(settings_.QuietNoCrc);
  EXPECT_TRUE(settings_.FixNullDesc);
  EXPECT_FALSE(settings_.CheckAll);

  ResetSettings();
  SetArguments({"x.kvb"});
  ParseOptions(commandLine_, settings_);
  EXPECT_FALSE(settings_.QuietNoCrc);
  EXPECT_FALSE(settings_.FixNullDesc);
}

// Each configuration file sets another BASEPATH, so the expected base path proves which file was
// read and not only which name was stored. For "-c:cfg/My.ini" the option is found in either case,
// and cutting its first 3 characters leaves "cfg/My.ini" as typed. With two such options the later
// one is read.
TEST_F(OptionsTest, TheLastConfigOptionNamesTheFileAsTyped) {
  std::filesystem::create_directory(dir_ / "cfg");
  Write("cfg/My.ini", "BASEPATH one\r\n");
  Write("cfg/Other.ini", "BASEPATH two\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* configFileName;
    const char* basePath;
  } cases[] = {
      {{"x"}, "kvra.ini", "BASES\\"},
      {{"-c:cfg/My.ini"}, "cfg/My.ini", "ONE\\"},
      {{"-C:cfg/My.ini"}, "cfg/My.ini", "ONE\\"},
      {{"-C:cfg/My.ini", "x", "-c:cfg/Other.ini"}, "cfg/Other.ini", "TWO\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configFileName);
    ResetSettings();
    SetArguments(c.arguments);
    ParseOptions(commandLine_, settings_);
    EXPECT_EQ(settings_.ConfigFileName, c.configFileName);
    EXPECT_EQ(settings_.BasePath, c.basePath);
  }
}

// The length of the line decides how it is read. "10 2026" has 7 characters and two leading
// digits, so "mm yyyy" fits it. " 4 1999" also has 7 but begins with a blank, so it is read by "m
// yyyy", does not fit, and falls back to the start month. "x 1999" has the right 6 characters but
// no month, which gives no date, and the mask is then written with blanks.
TEST_F(OptionsTest, LastMonthLineIsReadAsMYyyyOrMmYyyy) {
  // The literals with a byte-order mark are closed right after it, because a hexadecimal escape
  // takes in every hexadecimal digit that follows: "\xBF10" would be one escape, not a byte and
  // "10".
  struct Case {
    const char* lastmon;
    const char* mask;
    const char* baseFileName;
  } cases[] = {
      {"4 1999\r\n", "mm_yyyy", "BASES\\04_1999.kvb"},
      {"4 1999", "yyyy_mm", "BASES\\1999_04.kvb"},
      {"10 2026\r\n", "mm_yyyy", "BASES\\10_2026.kvb"},
      {"03 2026\r\n", "yyyy_mm", "BASES\\2026_03.kvb"},
      {"12 1999", "mm_yyyy", "BASES\\12_1999.kvb"},
      {"13 2026\r\n", "mm_yyyy", "BASES\\  _    .kvb"},  // two digits, no month: no date
      {"1x 2026\r\n", "mm_yyyy", "BASES\\12_2024.kvb"},  // 7 characters: the start month
      {" 4 1999\r\n", "mm_yyyy", "BASES\\12_2024.kvb"},
      {"10 19999\r\n", "mm_yyyy", "BASES\\12_2024.kvb"},
      {"", "mm_yyyy", "BASES\\12_2024.kvb"},
      {"x 1999\r\n", "mm_yyyy", "BASES\\  _    .kvb"},  // no valid date
      {"4 1999\r\n12 2001\r\n", "mm_yyyy", "BASES\\04_1999.kvb"},
      // A byte-order mark before the line is passed over, and only there.
      {"\xEF\xBB\xBF"
       "10 2026\r\n",
       "mm_yyyy", "BASES\\10_2026.kvb"},
      {"\xEF\xBB\xBF"
       "4 1999",
       "mm_yyyy", "BASES\\04_1999.kvb"},
      {"\xEF\xBB\xBF", "mm_yyyy", "BASES\\12_2024.kvb"},
      {"\xEF\xBB"
       "4 1999",
       "mm_yyyy", "BASES\\12_2024.kvb"},  // half a mark: 8 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastmon);
    Write("bases/lastmon", c.lastmon);
    // The whole configuration is written again for the mask of the case. BASEPATH must be in it
    // too, since lastmon is looked for under that path.
    Write("kvra.ini", std::string("BASEPATH bases\r\nBASEMASK ") + c.mask + "\r\n");
    ResetSettings();
    SetArguments({"/L"});
    ParseOptions(commandLine_, settings_);
    EXPECT_EQ(settings_.BaseFileName, c.baseFileName);
  }
}

// The first three cases put the mark before a key, a comment and an empty line. In the fourth, the
// second BASEPATH would win as the later one if its key were recognised, so ONE shows that it was
// not. In the last, a blank before the mark is enough to spoil the key, and the path stays empty.
TEST_F(OptionsTest, AByteOrderMarkBeforeTheConfigurationIsPassedOver) {
  struct Case {
    const char* config;
    const char* basePath;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "BASEPATH one\r\n",
       "ONE\\"},
      {"\xEF\xBB\xBF"
       "; a comment, not a key\r\nBASEPATH one\r\n",
       "ONE\\"},
      {"\xEF\xBB\xBF"
       "\r\nBASEPATH one\r\n",
       "ONE\\"},
      // Only at the very start: elsewhere the bytes are part of the key, which is none.
      {"BASEPATH one\r\n\xEF\xBB\xBF"
       "BASEPATH two\r\n",
       "ONE\\"},
      {" \xEF\xBB\xBF"
       "BASEPATH two\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Write("kvra.ini", c.config);
    ResetSettings();
    SetArguments({"x"});
    ParseOptions(commandLine_, settings_);
    EXPECT_EQ(settings_.BasePath, c.basePath);
  }
}

// This configuration has no BASEPATH, so the name comes out without a directory. The mask mmm
// writes the month as "Dec", where mm would write "12".
TEST_F(OptionsTest, CurrentMonthIsWrittenByTheMaskWithMonthNames) {
  Write("kvra.ini", "BASEMASK mmm_yyyy\r\n");
  SetArguments({"/M"});
  ParseOptions(commandLine_, settings_);
  EXPECT_EQ(settings_.BaseFileName, "Dec_2024.kvb");
}

// Only the file is removed and its directory stays, so the failure comes from opening lastmon
// itself.
TEST_F(OptionsTest, MissingLastMonthFileEndsTheRunWith16) {
  std::filesystem::remove(dir_ / "bases/lastmon");
  SetArguments({"/L"});
  std::string console;
  EXPECT_EQ(ParseEnding(console), 16);
  // Two reports follow each other: the failed open, then the fatal error with its code. The file
  // is named by the BasePath of the settings, in upper case, not as kvra.ini spells it.
  EXPECT_EQ(console,
            "RUXA report: Cannot open file  BASES\\lastmon : File Not Found\n"
            "\n"
            "ERROR:16  in process: \n"
            "ERROR code mean: Can't open lasmonth file\n"
            "\n");
}

// Keys match in any case, and a blank or "=" may follow them. An unquoted value ends at its first
// blank, so NODESCINTIC No Desc gives "NO", while quotes keep blanks and letter case. The
// backslash is added only where it is lacking, even to an empty path. Comments, blank lines and
// unknown keys are passed over, and of several BASEPATH lines the last one counts.
TEST_F(OptionsTest, ConfigurationKeysAndValues) {
  struct Case {
    const char* config;
    const char* basePath;
    const char* baseMask;
    const char* nullDescText;
  } cases[] = {
      {"BASEPATH C:\\FIDO\\BASES\r\n", "C:\\FIDO\\BASES\\", "mm_yyyy", "No Desc"},
      {"BASEPATH=C:\\FIDO\\BASES\\\r\n", "C:\\FIDO\\BASES\\", "mm_yyyy", "No Desc"},
      {"basepath c:\\fido\\bases\r\n", "C:\\FIDO\\BASES\\", "mm_yyyy", "No Desc"},
      {"BASEPATH\r\n", "\\", "mm_yyyy", "No Desc"},
      {"BASEPATH \"/srv/Fido Bases\"\r\n", "/srv/Fido Bases\\", "mm_yyyy", "No Desc"},
      {"BASEMASK YYYY_MM\r\n", "", "yyyy_mm", "No Desc"},
      {"NODESCINTIC No Desc\r\n", "", "mm_yyyy", "NO"},
      {"NODESCINTIC \"Not described\"\r\n", "", "mm_yyyy", "Not described"},
      {"; BASEPATH commented\r\n\r\n   \r\nOTHER x\r\nBASEPATH a b\r\nBASEPATH last\r\n", "LAST\\",
       "mm_yyyy", "No Desc"},
      {"", "", "mm_yyyy", "No Desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Write("kvra.ini", c.config);
    ResetSettings();
    // Called without ParseOptions, so the file read is the one that the reset settings name,
    // kvra.ini.
    ReadConfiguration(settings_);
    EXPECT_EQ(settings_.BasePath, c.basePath);
    EXPECT_EQ(settings_.BaseMask, c.baseMask);
    EXPECT_EQ(settings_.NullDescText, c.nullDescText);
  }
}

TEST_F(OptionsTest, InvalidBaseMaskEndsTheRunAtItsLine) {
  Write("kvra.ini", "; masks\r\nBASEPATH bases\r\nBASEMASK dd_mm_yyyy\r\nBASEMASK mm_yyyy\r\n");
  SetArguments({"x"});
  std::string console;
  EXPECT_EQ(ParseEnding(console), 1);
  EXPECT_EQ(console,
            "\n"
            "ERROR:1  in file KVRA.INI  in line 3\n"
            "ERROR code mean: Base mask is not valid\n"
            "\n");
}

// The configuration is read before the base file name is set, so the run ends with 15 although no
// base file is named.
TEST_F(OptionsTest, MissingConfigurationEndsTheRunWith15) {
  SetArguments({"-C:none.ini"});
  std::string console;
  EXPECT_EQ(ParseEnding(console), 15);
  EXPECT_EQ(console,
            "RUXA report: Cannot open file  none.ini : File Not Found\n"
            "\n"
            "ERROR:15  in process: \n"
            "ERROR code mean: Can't open kvra config file\n"
            "\n");
}

}  // namespace
}  // namespace checker
