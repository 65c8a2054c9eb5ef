#include "checker/repair.h"

#include <gtest/gtest.h>

namespace checker {
namespace {

TEST(ChangeExtension, ReplacesTheExtensionOfTheLastComponentOnly) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"C:\\BASES\\04_1999.kvb", "C:\\BASES\\04_1999.kvx"},
      {"C:\\BASES\\APRIL", "C:\\BASES\\APRIL.kvx"},
      {"..\\bases\\04_1999.kvb", "..\\bases\\04_1999.kvx"},
      {"C:\\FIDO.NET\\BASES\\04_1999.KVB", "C:\\FIDO.NET\\BASES\\04_1999.kvx"},
      {"C:\\FIDO.NET\\BASES\\APRIL", "C:\\FIDO.NET\\BASES\\APRIL.kvx"},
      {"bases/04.1999.kvb", "bases/04.1999.kvx"},
      {"../fido.net/04.1999.kvb", "../fido.net/04.1999.kvx"},
      {"04_1999.kvb", "04_1999.kvx"},
      {"", ".kvx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeExtension(c.name, "kvx").View(), c.expected);
  }
}

TEST(RepairedLine, ReplacesTheFirstEmptyQuotesOfARecordAndLeavesCommentsAlone) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {R"(XYZ a.zip "" 1 2:3/4 2:3/4 "")", R"(XYZ a.zip "No Desc" 1 2:3/4 2:3/4 "")"},
      {R"(XYZ a.zip "x" 1 2:3/4 2:3/4)", R"(XYZ a.zip "x" 1 2:3/4 2:3/4)"},
      {R"(; note "" kept)", R"(; note "" kept)"},
      {R"( ; "" not a comment)", R"( ; "No Desc" not a comment)"},
      {R"(""")", R"("No Desc"")"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RepairedLine(c.line, "\"No Desc\""), c.expected);
  }
  // Lines are not cut at 255 bytes: the repaired base file keeps them whole.
  std::string longLine = "A b.zip \"\" " + std::string(300, 'x');
  EXPECT_EQ(RepairedLine(longLine, "\"No Desc\""), "A b.zip \"No Desc\" " + std::string(300, 'x'));
}

}  // namespace
}  // namespace checker
