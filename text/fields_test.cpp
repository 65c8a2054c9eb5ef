#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "text/field_split_model.h"
#include "text/text_file.h"
#include "text/text_test_print.h"

namespace text {
namespace {

class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTextUnit(); }
  void TearDown() override { StartTextUnit(); }
};

// Every field and separator against the expectation: fields in order, separators by index,
// all others empty.
void ExpectSplit(const std::vector<std::string>& fields,
                 const std::vector<std::pair<int, std::string>>& separators) {
  for (int k = 0; k <= MaxFieldIndex; ++k) {
    const std::string expected = k < static_cast<int>(fields.size()) ? fields[k] : "";
    EXPECT_EQ(Fields[k].Str(), expected) << "field " << k;
  }
  for (int k = -1; k <= MaxFieldIndex; ++k) {
    std::string expected;
    for (const auto& [index, text] : separators) {
      if (index == k) expected = text;
    }
    EXPECT_EQ(Separators[k].Str(), expected) << "separator " << k;
  }
}

std::string Word(int i) {
  std::string word = "w";
  word += std::to_string(i);
  return word;
}

std::string Words(int count) {
  std::string line;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) line += ' ';
    line += Word(i);
  }
  return line;
}

// What a line of 21 or more blank-separated words gives.
void ExpectTwentyOneFields() {
  std::vector<std::string> fields;
  std::vector<std::pair<int, std::string>> separators;
  for (int i = 1; i <= 20; ++i) fields.push_back(Word(i));
  fields.push_back("w");
  for (int k = 0; k < 20; ++k) separators.push_back({k, " "});
  ExpectSplit(fields, separators);
}

TEST_F(FieldsTest, SplitsLinesIntoFieldsAndSeparators) {
  struct Case {
    std::string line;
    bool upperCase;
    bool keepQuotes;
    int result;
    std::vector<std::string> fields;
    std::vector<std::pair<int, std::string>> separators;
  };
  const Case cases[] = {
      {"", false, false, -1, {}, {}},
      {" ,;=\t ", false, false, -1, {}, {{-1, " ,;=\t "}}},
      {"key = value", false, false, 1, {"key", "value"}, {{0, " = "}}},
      {"a,,b", false, false, 1, {"a", "b"}, {{0, ",,"}}},
      {" ,word", false, false, 0, {"word"}, {{-1, " ,"}}},
      {"a b  ", false, false, 1, {"a", "b"}, {{0, " "}, {1, "  "}}},
      {"name \"a b\" c", true, false, 2, {"NAME", "a b", "C"}, {{0, " "}, {1, " "}}},
      {"name \"a b\" c", true, true, 2, {"NAME", "\"a b\"", "C"}, {{0, " "}, {1, " "}}},
      {"\"\"", false, false, -1, {}, {}},
      {"\"\"", false, true, 0, {"\"\""}, {}},
      {"x \"\" y", false, false, 1, {"x", "y"}, {{0, "  "}}},
      {"ab\"c d\"ef g", false, false, 1, {"abc def", "g"}, {{0, " "}}},
      {"ab\"c d\"ef g", false, true, 1, {"ab\"c d\"ef", "g"}, {{0, " "}}},
      // An unclosed quote keeps the rest of the line: no splitting, no upper-casing.
      {"a \"b c,d", true, false, 1, {"A", "b c,d"}, {{0, " "}}},
      {"a \"b c,d", true, true, 1, {"A", "\"b c,d"}, {{0, " "}}},
      // Only a to z are upper-cased; code page 437 é (0x82) stays.
      {"caf\x82 z{", true, false, 1, {"CAF\x82", "Z{"}, {{0, " "}}},
      {"mixed Case", false, false, 1, {"mixed", "Case"}, {{0, " "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\" upper " + std::to_string(c.upperCase) + " keep " +
                 std::to_string(c.keepQuotes));
    KeepQuotes = c.keepQuotes;
    EXPECT_EQ(SplitFields(c.line, c.upperCase), c.result);
    ExpectSplit(c.fields, c.separators);
  }
}

TEST_F(FieldsTest, TwentyFirstFieldGetsOneCharacter) {
  EXPECT_EQ(SplitFields(Words(25), false), 20);
  ExpectTwentyOneFields();

  // Also when the 21st field begins with a kept quote or inside dropped quotes.
  KeepQuotes = true;
  EXPECT_EQ(SplitFields(Words(20) + " \"xy\"", false), 20);
  EXPECT_EQ(Fields[20], "\"");
  KeepQuotes = false;
  EXPECT_EQ(SplitFields(Words(20) + " \"xy\"", false), 20);
  EXPECT_EQ(Fields[20], "x");
  EXPECT_EQ(Separators[20], "");
}

TEST_F(FieldsTest, NewSplitEmptiesEverythingOfTheLastOne) {
  SplitFields(Words(25), false);
  EXPECT_EQ(SplitFields(" x", false), 0);
  ExpectSplit({"x"}, {{-1, " "}});
}

TEST_F(FieldsTest, SplittingOneOfTheFieldsSplitsItsText) {
  SplitFields("XYZ file.zip 2:5020/1.4", false);
  Delimiters = ":/.";
  EXPECT_EQ(SplitFields(Fields[2], false), 3);
  ExpectSplit({"2", "5020", "1", "4"}, {{0, ":"}, {1, "/"}, {2, "."}});
  // The quoted part moves one place to the front, within the same text.
  KeepQuotes = true;
  SplitFields("\"0123456789abcdefghij\"", false);
  KeepQuotes = false;
  EXPECT_EQ(SplitFields(Fields[0], false), 0);
  ExpectSplit({"0123456789abcdefghij"}, {});
  Delimiters = ",;";
  SplitFields("a,;,b", false);
  Delimiters = ";";
  EXPECT_EQ(SplitFields(Separators[0], false), 1);
  ExpectSplit({",", ","}, {{0, ";"}});
}

TEST_F(FieldsTest, DelimitersDecideTheSplit) {
  EXPECT_TRUE(IsDelimiter('\t'));
  EXPECT_FALSE(IsDelimiter(':'));
  Delimiters = ":/.";
  EXPECT_TRUE(IsDelimiter(':'));
  EXPECT_FALSE(IsDelimiter(' '));
  EXPECT_EQ(SplitFields("2:5020/1.4", false), 3);
  ExpectSplit({"2", "5020", "1", "4"}, {{0, ":"}, {1, "/"}, {2, "."}});

  // A quote among the delimiters separates outside quotes.
  Delimiters = "\"";
  EXPECT_EQ(SplitFields("a\"b", false), 1);
  ExpectSplit({"a", "b"}, {{0, "\""}});

  Delimiters = "";
  EXPECT_FALSE(IsDelimiter(' '));
  EXPECT_EQ(SplitFields("a b,c", false), 0);
  ExpectSplit({"a b,c"}, {});
}

TEST_F(FieldsTest, SplitsEveryLineAsTheByteByByteRulesDo) {
  // Sets of few delimiters are looked for in whole blocks, larger ones byte by byte; lines
  // past 256 characters are split in place, shorter ones from a copy.
  const std::string delimiterSets[] = {
      " ,;=\t",       ":/.",         "\"", "", ",,;;", " \x82", std::string(1, '\0') + " ",
      "abcdefghij ,", " ,;=\t:/.\"",
  };
  const std::string alphabet = std::string("aAzZ09 ,;=\t:/.\"\"\x82{`-$") + '\0';
  std::uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 6000; ++round) {
    const std::string& delimiters = delimiterSets[round % std::size(delimiterSets)];
    const bool keepQuotes = (round / 9) % 2 != 0;
    const bool upperCase = (round / 18) % 2 != 0;
    // Mostly lines of a base file's length, some long ones, some with long runs.
    std::size_t length = next() % 120;
    if (round % 5 == 0) length = 200 + next() % 400;
    std::string line;
    while (line.size() < length) {
      const char c = alphabet[next() % alphabet.size()];
      line.append(round % 7 == 0 ? 1 + next() % 300 : 1 + next() % 12, c);
    }
    line.resize(length);

    SCOPED_TRACE("round " + std::to_string(round));
    Delimiters = delimiters;
    KeepQuotes = keepQuotes;
    const ModelSplit expected = SplitByModel(line, delimiters, keepQuotes, upperCase);
    ASSERT_EQ(SplitFields(line, upperCase), expected.last);
    for (int k = 0; k <= MaxFieldIndex; ++k) {
      ASSERT_EQ(Fields[k].Str(), expected.fields[k]) << "field " << k;
    }
    for (int k = -1; k <= MaxFieldIndex; ++k) {
      ASSERT_EQ(Separators[k].Str(), expected.separators[k + 1]) << "separator " << k;
    }
  }
}

TEST_F(FieldsTest, PopWithNothingSavedChangesNothing) {
  SplitFields("a,b", false);
  PopFields();
  ExpectSplit({"a", "b"}, {{0, ","}});
  EXPECT_EQ(SavedFieldsDepth(), 0u);
}

TEST_F(FieldsTest, NestedSplitRestoresFieldsAndDelimiters) {
  SplitFields(Words(25), false);
  PushFields();
  SaveDelimiters();
  Delimiters = ":/.";
  EXPECT_EQ(SplitFields("2:5020/1", false), 2);
  RestoreDelimiters();
  PopFields();
  EXPECT_EQ(Delimiters, " ,;=\t");
  ExpectTwentyOneFields();
}

TEST_F(FieldsTest, SavedFieldsAreALastInFirstOutStackOfCopies) {
  SplitFields("one", false);
  PushFields();
  SplitFields(" two three four", false);
  PushFields();
  SplitFields("five,", false);
  PushFields();
  EXPECT_EQ(SavedFieldsDepth(), 3u);
  SplitFields("", false);

  PopFields();
  ExpectSplit({"five"}, {{0, ","}});
  PopFields();
  ExpectSplit({"two", "three", "four"}, {{-1, " "}, {0, " "}, {1, " "}});
  // The freed place is taken again by a new copy.
  PushFields();
  SplitFields("six", false);
  PopFields();
  ExpectSplit({"two", "three", "four"}, {{-1, " "}, {0, " "}, {1, " "}});
  PopFields();
  ExpectSplit({"one"}, {});
  EXPECT_EQ(SavedFieldsDepth(), 0u);
  PopFields();
  ExpectSplit({"one"}, {});

  PushFields();
  PushFields();
  ClearSavedFields();
  EXPECT_EQ(SavedFieldsDepth(), 0u);
}

TEST_F(FieldsTest, RestoreWithoutACopyEmptiesDelimiters) {
  // What a save that found no memory leads to: every later split gives one field.
  RestoreDelimiters();
  EXPECT_EQ(Delimiters, "");
  EXPECT_EQ(SplitFields("a b", false), 0);
  // A second save before the restore keeps the newer copy.
  Delimiters = ",";
  SaveDelimiters();
  Delimiters = ";";
  SaveDelimiters();
  Delimiters = "";
  RestoreDelimiters();
  EXPECT_EQ(Delimiters, ";");
}

TEST_F(FieldsTest, StartTextUnitPutsTheSplitterInItsStartState) {
  Delimiters = ":";
  KeepQuotes = true;
  SplitFields("a:b", false);
  PushFields();
  SaveDelimiters();
  StartTextUnit();
  EXPECT_EQ(Delimiters, " ,;=\t");
  EXPECT_FALSE(KeepQuotes);
  EXPECT_EQ(SavedFieldsDepth(), 0u);
  ExpectSplit({}, {});
}

TEST(ReplaceFirst, ReplacesTheFirstMatchOfTheUpperCasedText) {
  const struct {
    std::string text, search, replacement, expected;
  } cases[] = {
      {"a \"\" b \"\" c", "\"\"", "\"x\"", "a \"x\" b \"\" c"},
      {"file.zip \"\" 12", "\"\"", "\"No desc\"", "file.zip \"No desc\" 12"},
      // The text is searched upper-cased and keeps its own case.
      {"Hello world", "WORLD", "there", "Hello there"},
      {"caf\x82", "CAF\x90", "tea", "tea"},
      // A search text with small letters never matches, nor does an empty one.
      {"Hello world", "world", "x", "Hello world"},
      {"abc", "", "x", "abc"},
      {"abc", "ABCD", "x", "abc"},
      {"abc", "C", "", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" search \"" + c.search + "\"");
    EXPECT_EQ(ReplaceFirst(c.text, c.search, c.replacement).Str(), c.expected);
    EXPECT_EQ(ReplaceFirstInLine(c.text, c.search, c.replacement), c.expected);
  }
  // A result past 255 characters is cut; the unbounded form keeps long lines whole.
  const std::string nearFull = std::string("x").append(250, '.');
  EXPECT_EQ(ReplaceFirst(nearFull, "X", "1234567890").Str(),
            std::string("1234567890").append(245, '.'));
  EXPECT_EQ(ReplaceFirstInLine(nearFull, "X", "1234567890"),
            std::string("1234567890").append(250, '.'));
  const std::string longLine = std::string(300, 'a') + " \"\" end";
  EXPECT_EQ(ReplaceFirstInLine(longLine, "\"\"", "\"d\""), std::string(300, 'a') + " \"d\" end");
}

TEST(AddTrailingBackslash, EndsTheTextInOneBackslash) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"C:\\BASES", "C:\\BASES\\"},
      {"C:\\BASES\\", "C:\\BASES\\"},
      {"", "\\"},
      {"/srv/bases/", "/srv/bases/\\"},
      {std::string(254, 'a'), std::string(254, 'a') + "\\"},
      {std::string(255, 'a'), std::string(255, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(AddTrailingBackslash(c.text).Str(), c.expected);
  }
}

TEST(UpperAsciiText, UpperCasesOnlyAToZ) {
  EXPECT_EQ(UpperAsciiText("c:\\bases\\04_1999.kvb"), "C:\\BASES\\04_1999.KVB");
  EXPECT_EQ(UpperAsciiText("\x81\x82{`@"), "\x81\x82{`@");
}

}  // namespace
}  // namespace text
