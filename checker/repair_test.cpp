#include "checker/repair.h"

#include <gtest/gtest.h>

#include <string>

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

// Lines as the repair writes them: the first empty quotes of a record replaced, a comment
// (first character ";") as it is.
struct RepairCase {
  std::string line;
  std::string repaired;
};
const RepairCase kRepairCases[] = {
    {R"(XYZ a.zip "" 1 2:3/4 2:3/4 "")", R"(XYZ a.zip "No Desc" 1 2:3/4 2:3/4 "")"},
    {R"(XYZ a.zip "x" 1 2:3/4 2:3/4)", R"(XYZ a.zip "x" 1 2:3/4 2:3/4)"},
    {R"(XYZ a.zip "x" 1 "y" 2:3/4)", R"(XYZ a.zip "x" 1 "y" 2:3/4)"},
    {R"(; note "" kept)", R"(; note "" kept)"},
    {R"( ; "" not a comment)", R"( ; "No Desc" not a comment)"},
    {R"(""")", R"("No Desc"")"},
    {R"(a"b"")", R"(a"b"No Desc")"},
    {R"("")", R"("No Desc")"},
    {"\"", "\""},
    {"", ""},
    // Lines are not cut at 255 bytes: the repaired base file keeps them whole.
    {"A b.zip \"\" " + std::string(300, 'x'), "A b.zip \"No Desc\" " + std::string(300, 'x')},
};

TEST(NullDescriptionFilter, ReplacesTheFirstEmptyQuotesOfARecordAndLeavesCommentsAlone) {
  for (const RepairCase& c : kRepairCases) {
    SCOPED_TRACE(c.line);
    NullDescriptionFilter filter{"\"No Desc\""};
    std::string out;
    filter.Piece(c.line, out);
    filter.EndOfLine(out);
    EXPECT_EQ(out, c.repaired + "\r\n");
    EXPECT_TRUE(filter.AtLineStart());
  }
}

TEST(NullDescriptionFilter, GivesTheSameLinesWhereverThePiecesOfALineEnd) {
  // Every way of cutting each line into three pieces (empty ones included) gives the line
  // repaired as a whole.
  for (const RepairCase& c : kRepairCases) {
    const std::string& line = c.line;
    if (line.size() > 40) continue;  // the long line's cuts say nothing more
    for (std::size_t first = 0; first <= line.size(); ++first) {
      for (std::size_t second = first; second <= line.size(); ++second) {
        SCOPED_TRACE(line + " cut at " + std::to_string(first) + ", " + std::to_string(second));
        NullDescriptionFilter filter{"\"No Desc\""};
        std::string out;
        filter.Piece(line.substr(0, first), out);
        filter.Piece(line.substr(first, second - first), out);
        filter.Piece(line.substr(second), out);
        filter.EndOfLine(out);
        ASSERT_EQ(out, c.repaired + "\r\n");
      }
    }
  }
  // Each line starts afresh: a comment after a record, a record after a comment.
  NullDescriptionFilter filter{"\"N\""};
  std::string out;
  for (std::string_view piece : {"a \"", "\" \"\"", "\n", ";\"\"", "\n", "b \"\"", "\n"}) {
    if (piece == "\n") {
      filter.EndOfLine(out);
    } else {
      filter.Piece(piece, out);
    }
  }
  EXPECT_EQ(out, "a \"N\" \"\"\r\n;\"\"\r\nb \"N\"\r\n");
}

}  // namespace
}  // namespace checker
