#include "checker/repair.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/record_checks.h"
#include "text/fields.h"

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

// The members of the files of a few areas: (tag, name) to its text.
using Members = std::map<std::pair<std::string, std::string>, std::string>;

// The descriptions of the files of a few areas, and every question asked of them.
class KnownDescriptions : public areas::DescriptionSource {
 public:
  explicit KnownDescriptions(Members members) : members_(std::move(members)) {}
  areas::DescriptionMember MemberText(std::string_view areaTag,
                                      std::string_view fileName) override {
    asked.emplace_back(std::string(areaTag), std::string(fileName));
    const auto found = members_.find({std::string(areaTag), std::string(fileName)});
    if (found == members_.end()) return {};
    return {found->second, std::nullopt};
  }
  std::vector<std::pair<std::string, std::string>> asked;

 private:
  Members members_;
};

std::string RepairWhole(NullDescriptionFilter& filter, std::string_view line) {
  std::string out;
  filter.Piece(line, out);
  filter.EndOfLine(out);
  return out;
}

TEST(NullDescriptionFilter, WithoutADescriptionEachLineIsRepairedAsWithoutDescriptions) {
  KnownDescriptions none(Members{});
  for (const RepairCase& c : kRepairCases) {
    SCOPED_TRACE(c.line);
    NullDescriptionFilter filter{"\"No Desc\"", &none};
    EXPECT_EQ(RepairWhole(filter, c.line), c.repaired + "\r\n");
    EXPECT_TRUE(filter.AtLineStart());
  }
}

TEST(NullDescriptionFilter, AnEmptyDescriptionTakesTheFilesOwnWhereItIsFieldTwo) {
  const std::string tag40(40, 'T');
  KnownDescriptions known(Members{
      {{"XYZ", "a.zip"}, "Best tool v1.0\r\n for \"sysops\"\r\n"},
      {{"xyz", "B.Zip"}, "As written"},
      {{"XYZ", "blank.zip"}, " \r\n\t "},
      {{"XYZ", "cp437.zip"}, "\xb0\xb1 Box\x01\x02\xc4\xc4"},
      {{"XYZ", "long.zip"}, std::string(200, 'w')},
      {{tag40, "words.zip"}, "alpha beta gamma delta epsilon zeta eta theta iota kappa"},
      {{"\"MY AREA\"", "q.zip"}, "Quoted tag"},
  });
  const std::string tail = " 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
  // Room for 10 characters of description ("alpha beta").
  const std::string filler(255 - (tag40 + " words.zip \"\"").size() - tail.size() - 10, 'f');
  const struct {
    std::string line;
    std::string repaired;
    bool asked;
  } cases[] = {
      {"XYZ a.zip \"\"" + tail, "XYZ a.zip \"Best tool v1.0 for 'sysops'\"" + tail, true},
      {"xyz B.Zip \"\"", "xyz B.Zip \"As written\"", true},
      {"XYZ,a.zip;\"\"=1", "XYZ,a.zip;\"Best tool v1.0 for 'sysops'\"=1", true},
      {"XYZ cp437.zip \"\"" + tail, "XYZ cp437.zip \"\xb0\xb1 Box \xc4\xc4\"" + tail, true},
      {"XYZ long.zip \"\"" + tail, "XYZ long.zip \"" + std::string(150, 'w') + "\"" + tail, true},
      {"\"MY AREA\" q.zip \"\"", "\"MY AREA\" q.zip \"Quoted tag\"", true},
      // Nothing to take: the fixed text.
      {"XYZ blank.zip \"\"" + tail, "XYZ blank.zip \"No Desc\"" + tail, true},
      {"XYZ gone.zip \"\"" + tail, "XYZ gone.zip \"No Desc\"" + tail, true},
      // The room of the line: it stays within 255 characters, cut at a blank.
      {tag40 + " words.zip \"\"" + tail + filler,
       tag40 + " words.zip \"alpha beta\"" + tail + filler, true},
      {tag40 + " words.zip \"\"" + tail + filler + "f",
       tag40 + " words.zip \"alpha\"" + tail + filler + "f", true},
      // No room at all: the fixed text, as without descriptions.
      {tag40 + " words.zip \"\"" + tail + filler + std::string(10, 'f'),
       tag40 + " words.zip \"No Desc\"" + tail + filler + std::string(10, 'f'), true},
      // Empty quotes that are not the description, and lines that are no file lines.
      {"XYZ \"\" \"\"" + tail, "XYZ \"No Desc\" \"\"" + tail, false},
      {"\"\" a.zip \"\"", "\"No Desc\" a.zip \"\"", false},
      {"XYZ a.zip \"\"x" + tail, "XYZ a.zip \"No Desc\"x" + tail, false},
      {"XYZ a.zip b \"\"", "XYZ a.zip b \"No Desc\"", false},
      {"XYZ \"a.zip \"\"", "XYZ \"a.zip \"No Desc\"", false},
      {"------ 20-04-1999 \"\" XX10", "------ 20-04-1999 \"No Desc\" XX10", false},
      {"; XYZ a.zip \"\"", "; XYZ a.zip \"\"", false},
      // Longer than the checker reads: repaired as without descriptions.
      {"XYZ a.zip \"\"" + tail + std::string(220, 'x'),
       "XYZ a.zip \"No Desc\"" + tail + std::string(220, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    known.asked.clear();
    NullDescriptionFilter filter{"\"No Desc\"", &known};
    EXPECT_EQ(RepairWhole(filter, c.line), c.repaired + "\r\n");
    EXPECT_EQ(known.asked.size(), c.asked ? 1u : 0u);
  }
  // Fields 0 and 1 as the line writes them.
  known.asked.clear();
  NullDescriptionFilter filter{"\"No Desc\"", &known};
  RepairWhole(filter, "xyz B.Zip \"\"");
  ASSERT_EQ(known.asked.size(), 1u);
  EXPECT_EQ(known.asked[0], std::make_pair(std::string("xyz"), std::string("B.Zip")));
}

TEST(NullDescriptionFilter, ALineHeldForItsDescriptionIsTheSameWhereverItsPiecesEnd) {
  KnownDescriptions known(Members{{{"XYZ", "a.zip"}, "Best tool"}});
  const std::string line = "XYZ a.zip \"\" 1 2:3/4 2:3/4 \"\"";
  const std::string repaired = "XYZ a.zip \"Best tool\" 1 2:3/4 2:3/4 \"\"\r\n";
  for (std::size_t first = 0; first <= line.size(); ++first) {
    for (std::size_t second = first; second <= line.size(); ++second) {
      SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second));
      NullDescriptionFilter filter{"\"No Desc\"", &known};
      std::string out;
      filter.Piece(line.substr(0, first), out);
      EXPECT_EQ(filter.AtLineStart(), first == 0);
      filter.Piece(line.substr(first, second - first), out);
      filter.Piece(line.substr(second), out);
      filter.EndOfLine(out);
      ASSERT_EQ(out, repaired);
    }
  }
  // A line that grows past what the checker reads goes on in pieces, repaired as ever.
  NullDescriptionFilter filter{"\"No Desc\"", &known};
  std::string out;
  filter.Piece(line, out);
  EXPECT_EQ(out, "");
  filter.Piece(std::string(250, 'x'), out);
  EXPECT_EQ(out, "XYZ a.zip \"No Desc\" 1 2:3/4 2:3/4 \"\"" + std::string(250, 'x'));
  filter.EndWithoutLineEnd(out);
  filter.Piece("XYZ a.zip \"\"", out);
  filter.EndWithoutLineEnd(out);
  EXPECT_EQ(out, "XYZ a.zip \"No Desc\" 1 2:3/4 2:3/4 \"\"" + std::string(250, 'x') +
                     "XYZ a.zip \"Best tool\"");
}

TEST(NullDescriptionFilter, ADescribedLinePassesEveryCheckTheOriginalPassed) {
  // Members of every kind on lines of every length up to what the checker reads.
  const std::string members[] = {
      "Short",
      std::string(300, 'x'),
      "\"Quoted\" ; , = \t words\r\nand lines \x1a after",
      "\xb0\xb1\xb2 \x80 CP437 \xff",
      [] {
        std::string words;
        for (int i = 0; i < 100; ++i) words += "wd" + std::to_string(i) + " ";
        return words;
      }(),
  };
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const RecordContext context{5, 0, {false, true, {}}};
  const auto faults = [&](std::string_view line) {
    std::set<std::string> found;
    const text::FieldSplit split = text::SplitFields(line, text::LetterCase::Upper, rules);
    for (const Finding& f : CheckFileLine(split, context)) found.insert(f.message);
    return found;
  };
  for (const std::string& member : members) {
    KnownDescriptions known(Members{{{"XYZ", "a.zip"}, member}});
    const std::string start = "XYZ a.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D ";
    for (std::size_t blanks = 0; start.size() + blanks + 3 <= text::MaxTextLength; ++blanks) {
      const std::string line = start + std::string(blanks, ' ') + "-$D";
      SCOPED_TRACE(line.size());
      NullDescriptionFilter filter{"\"No Desc\"", &known};
      std::string out = RepairWhole(filter, line);
      out.resize(out.size() - 2);
      // Only a line of 255 characters leaves no room, and takes the fixed text.
      if (line.size() == text::MaxTextLength) {
        EXPECT_NE(out.find("\"No Desc\""), std::string::npos);
        continue;
      }
      EXPECT_LE(out.size(), text::MaxTextLength);
      const std::set<std::string> before = faults(line);
      for (const std::string& fault : faults(out)) EXPECT_TRUE(before.contains(fault)) << fault;
      EXPECT_TRUE(faults(out).empty()) << out;
    }
  }
}

}  // namespace
}  // namespace checker
