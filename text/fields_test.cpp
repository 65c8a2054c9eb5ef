/*
 * Checks the line splitters against hand-written expectations, against each other and against the
 * byte-by-byte model. SplitBoth runs the fast and the plain splitter on one line and compares
 * them, and ExpectSplit then holds the result to the expected pieces. Other tests cover how long a
 * split's text stays good, splitting a piece of an earlier split, and changes of the delimiters. A
 * repeatable random run compares both splitters with SplitByModel over many mixes of rules and
 * line lengths. The last two tests cover the small text helpers.
 */
#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "text/field_split_model.h"
#include "text/text_test_print.h"

namespace text {
namespace {

SplitRules Rules(std::string_view delimiters, bool keepQuotes) {
  SplitRules rules;
  rules.SetDelimiters(delimiters);
  rules.SetKeepQuotes(keepQuotes);
  return rules;
}

// Every field and separator against the expectation: fields in order, separators by index,
// all others empty.
void ExpectSplit(const FieldSplit& split, const std::vector<std::string>& fields,
                 const std::vector<std::pair<int, std::string>>& separators) {
  // Walks every index rather than just the listed ones, so a field or separator too many fails
  // just as a missing one does.
  for (int k = 0; k <= MaxFieldIndex; ++k) {
    const std::string expected = k < static_cast<int>(fields.size()) ? fields[k] : "";
    EXPECT_EQ(split.Fields(k).Str(), expected) << "field " << k;
  }
  for (int k = -1; k <= MaxFieldIndex; ++k) {
    std::string expected;
    for (const auto& [index, text] : separators) {
      if (index == k) expected = text;
    }
    EXPECT_EQ(split.Separators(k).Str(), expected) << "separator " << k;
  }
}

// The split of line by both splitters, which must agree; gives the fast one's.
FieldSplit SplitBoth(std::string_view line, bool upperCase, const SplitRules& rules) {
  const LetterCase letterCase = upperCase ? LetterCase::Upper : LetterCase::AsItStands;
  const FieldSplit fast = SplitFieldsFast(line, letterCase, rules);
  const FieldSplit plain = SplitFieldsPlainly(line, letterCase, rules);
  // These are EXPECT checks, so a disagreement is reported and the fast split still goes back for
  // the caller's own checks.
  EXPECT_EQ(fast.LastFieldIndex(), plain.LastFieldIndex());
  for (int k = 0; k <= MaxFieldIndex; ++k) EXPECT_EQ(fast.Fields(k), plain.Fields(k)) << k;
  for (int k = -1; k <= MaxFieldIndex; ++k) {
    EXPECT_EQ(fast.Separators(k), plain.Separators(k)) << k;
  }
  return fast;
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
void ExpectTwentyOneFields(const FieldSplit& split) {
  std::vector<std::string> fields;
  std::vector<std::pair<int, std::string>> separators;
  for (int i = 1; i <= 20; ++i) fields.push_back(Word(i));
  // The 21st word is "w21", but field 20 keeps its first character alone. The last separator
  // listed is 19, between fields 19 and 20; separator 20 is left out and so must be empty.
  fields.push_back("w");
  for (int k = 0; k < 20; ++k) separators.push_back({k, " "});
  ExpectSplit(split, fields, separators);
}

TEST(FieldsTest, SplitsLinesIntoFieldsAndSeparators) {
  struct Case {
    std::string line;
    bool upperCase;
    bool keepQuotes;
    int result;
    std::vector<std::string> fields;
    std::vector<std::pair<int, std::string>> separators;
  };
  // result is the expected LastFieldIndex(), one less than the number of fields. A dropped pair of
  // quotes makes no field: in x "" y the blanks on both sides of it join into one separator of
  // two. A kept pair is a field of its own, even on a line that holds nothing else. Quotes inside
  // a word do not end it, so ab"c d"ef is one field.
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
    const FieldSplit split = SplitBoth(c.line, c.upperCase, Rules(" ,;=\t", c.keepQuotes));
    EXPECT_EQ(split.LastFieldIndex(), c.result);
    ExpectSplit(split, c.fields, c.separators);
    // SplitFields gives the same as the splitter the build chose.
    const FieldSplit chosen =
        SplitFields(c.line, c.upperCase ? LetterCase::Upper : LetterCase::AsItStands,
                    Rules(" ,;=\t", c.keepQuotes));
    ExpectSplit(chosen, c.fields, c.separators);
  }
}

TEST(FieldsTest, TwentyFirstFieldGetsOneCharacter) {
  const SplitRules rules;
  // 25 words overrun the 21 fields, so words 22 to 25 must leave no trace in the split.
  const FieldSplit words = SplitBoth(Words(25), false, rules);
  EXPECT_EQ(words.LastFieldIndex(), 20);
  ExpectTwentyOneFields(words);

  // Also when the 21st field begins with a kept quote or inside dropped quotes.
  const FieldSplit kept = SplitBoth(Words(20) + " \"xy\"", false, Rules(" ,;=\t", true));
  EXPECT_EQ(kept.LastFieldIndex(), 20);
  EXPECT_EQ(kept.Fields(20), "\"");
  // Words(20) fills fields 0 to 19, so the quoted part begins field 20. A dropped quote is no
  // character of the field, which leaves x as the one it keeps.
  const FieldSplit dropped = SplitBoth(Words(20) + " \"xy\"", false, rules);
  EXPECT_EQ(dropped.LastFieldIndex(), 20);
  EXPECT_EQ(dropped.Fields(20), "x");
  EXPECT_EQ(dropped.Separators(20), "");
}

TEST(FieldsTest, ASplitHoldsNoFieldUntilALineIsSplit) {
  // No characters have been written to this split, so each index must give an empty view: the
  // fields because the count is 0, and Separators(-1) because its start and end are both 0.
  const FieldSplit none{};
  EXPECT_EQ(none.LastFieldIndex(), -1);
  ExpectSplit(none, {}, {});
}

TEST(FieldsTest, ASplitKeepsItsFieldsWhateverIsSplitAfterIt) {
  const SplitRules rules;
  std::string line = Words(25);
  const FieldSplit first = SplitFields(line, LetterCase::AsItStands, rules);
  // The line it came from changes, and another line is split with other rules.
  line.assign(line.size(), 'x');
  // With ":" as the sole delimiter the blank is an ordinary character, so " x" is a single field.
  const FieldSplit second = SplitFields(" x", LetterCase::AsItStands, Rules(":", true));
  ExpectTwentyOneFields(first);
  ExpectSplit(second, {" x"}, {});
  // A copy holds fields of its own.
  FieldSplit copy = first;
  // The line passed here is a view into copy itself. That works because SplitFields completes a
  // separate split before the assignment overwrites copy. Field 3 is the fourth word, "w4".
  copy = SplitFields(copy.Fields(3), LetterCase::AsItStands, rules);
  ExpectSplit(copy, {"w4"}, {});
  ExpectTwentyOneFields(first);
}

TEST(FieldsTest, SplittingOneOfTheFieldsSplitsItsText) {
  const FieldSplit line =
      SplitFields("XYZ file.zip 2:5020/1.4", LetterCase::AsItStands, SplitRules());
  const FieldSplit address = SplitBoth(line.Fields(2), false, Rules(":/.", false));
  EXPECT_EQ(address.LastFieldIndex(), 3);
  ExpectSplit(address, {"2", "5020", "1", "4"}, {{0, ":"}, {1, "/"}, {2, "."}});
  ExpectSplit(line, {"XYZ", "file.zip", "2:5020/1.4"}, {{0, " "}, {1, " "}});
  // The quoted part split again without its quotes.
  const FieldSplit quoted =
      SplitFields("\"0123456789abcdefghij\"", LetterCase::AsItStands, Rules(" ", true));
  // The first split kept its quotes, so field 0 has 22 characters; splitting it again with quotes
  // dropped leaves the 20 between them.
  const FieldSplit unquoted = SplitBoth(quoted.Fields(0), false, Rules(" ", false));
  ExpectSplit(unquoted, {"0123456789abcdefghij"}, {});
  const FieldSplit commas = SplitFields("a,;,b", LetterCase::AsItStands, Rules(",;", false));
  // A separator can serve as a line as well: Separators(0) is ",;," here, and ";" cuts it into two
  // commas.
  const FieldSplit separator = SplitBoth(commas.Separators(0), false, Rules(";", false));
  ExpectSplit(separator, {",", ","}, {{0, ";"}});
}

TEST(FieldsTest, DelimitersDecideTheSplit) {
  SplitRules rules;
  EXPECT_EQ(rules.Delimiters(), " ,;=\t");
  EXPECT_FALSE(rules.KeepQuotes());
  EXPECT_TRUE(rules.IsDelimiter('\t'));
  EXPECT_FALSE(rules.IsDelimiter(':'));
  // The new delimiters replace the old set and do not add to it, so the blank stops separating.
  rules.SetDelimiters(":/.");
  EXPECT_TRUE(rules.IsDelimiter(':'));
  EXPECT_FALSE(rules.IsDelimiter(' '));
  const FieldSplit address = SplitBoth("2:5020/1.4", false, rules);
  EXPECT_EQ(address.LastFieldIndex(), 3);
  ExpectSplit(address, {"2", "5020", "1", "4"}, {{0, ":"}, {1, "/"}, {2, "."}});

  // A quote among the delimiters separates outside quotes.
  rules.SetDelimiters("\"");
  const FieldSplit quote = SplitBoth("a\"b", false, rules);
  EXPECT_EQ(quote.LastFieldIndex(), 1);
  ExpectSplit(quote, {"a", "b"}, {{0, "\""}});

  // Without delimiters nothing can end a field, so the whole line becomes field 0.
  rules.SetDelimiters("");
  EXPECT_FALSE(rules.IsDelimiter(' '));
  const FieldSplit none = SplitBoth("a b,c", false, rules);
  EXPECT_EQ(none.LastFieldIndex(), 0);
  ExpectSplit(none, {"a b,c"}, {});
}

TEST(FieldsTest, SplitsEveryLineAsTheByteByByteRulesDo) {
  // Sets of few delimiters are looked for in whole blocks, larger ones byte by byte; lines
  // past 256 characters are split one byte after another.
  const std::string delimiterSets[] = {
      " ,;=\t",       ":/.",         "\"", "", ",,;;", " \x82", std::string(1, '\0') + " ",
      "abcdefghij ,", " ,;=\t:/.\"",
  };
  // The NUL is added as a char because inside the literal it would end the string. The characters
  // next to the range a to z are here too, and the quote stands twice so that it turns up more
  // often.
  const std::string alphabet = std::string("aAzZ09 ,;=\t:/.\"\"\x82{`-$") + '\0';
  // A fixed seed gives the same lines on every run, so a failing round can be repeated. The
  // unsigned product wraps modulo 2^32, and the shift drops the lowest bits, which repeat soonest
  // in such a generator.
  std::uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 6000; ++round) {
    const std::string& delimiters = delimiterSets[round % std::size(delimiterSets)];
    // The nine delimiter sets change every round, keepQuotes every 9 rounds and upperCase every
    // 18, so 36 rounds in a row cover each combination. Round 27, for example, takes set 0 with
    // both switches on. A change in the number of sets needs these divisors changed with it.
    const bool keepQuotes = (round / 9) % 2 != 0;
    const bool upperCase = (round / 18) % 2 != 0;
    // Mostly lines of a base file's length, some long ones, some with long runs.
    std::size_t length = next() % 120;
    // Lengths are 0 to 119, or 200 to 599 in every fifth round, which gives lines on both sides of
    // 256 characters.
    if (round % 5 == 0) length = 200 + next() % 400;
    std::string line;
    while (line.size() < length) {
      const char c = alphabet[next() % alphabet.size()];
      // Runs are 1 to 12 characters long, or up to 300 in every seventh round, so that some pieces
      // pass the 255 characters a view may show. The resize below cuts off what the last run adds
      // beyond length.
      line.append(round % 7 == 0 ? 1 + next() % 300 : 1 + next() % 12, c);
    }
    line.resize(length);

    SCOPED_TRACE("round " + std::to_string(round));
    const SplitRules rules = Rules(delimiters, keepQuotes);
    const ModelSplit expected = SplitByModel(line, delimiters, keepQuotes, upperCase);
    for (const FieldSplit& split :
         {SplitFieldsFast(line, upperCase ? LetterCase::Upper : LetterCase::AsItStands, rules),
          SplitFieldsPlainly(line, upperCase ? LetterCase::Upper : LetterCase::AsItStands,
                             rules)}) {
      // ASSERT ends the test at the first difference, and the trace then names the round to look
      // at.
      ASSERT_EQ(split.LastFieldIndex(), expected.last);
      for (int k = 0; k <= MaxFieldIndex; ++k) {
        ASSERT_EQ(split.Fields(k).Str(), expected.fields[k]) << "field " << k;
      }
      for (int k = -1; k <= MaxFieldIndex; ++k) {
        // The model stores Separators(-1) at element 0, hence the shift by one.
        ASSERT_EQ(split.Separators(k).Str(), expected.separators[k + 1]) << "separator " << k;
      }
    }
  }
}

TEST(AddTrailingBackslash, EndsTheTextInOneBackslash) {
  // 254 characters is the longest text that still has room for the backslash. A forward slash at
  // the end does not count as one.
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
  // The backquote and the brace stand just before a and just after z, so a range test off by one
  // at either end would change them.
  EXPECT_EQ(UpperAsciiText("\x81\x82{`@"), "\x81\x82{`@");
}

}  // namespace
}  // namespace text
