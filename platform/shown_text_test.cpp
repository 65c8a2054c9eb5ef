#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/testing.h"

namespace platform {
namespace {

using namespace std::string_literals;

TEST(ShownText, ControlBytesAreEscapedAndNothingElseIs) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      // Without a control byte, exactly as it is: backslashes, blanks, quotes, high bytes.
      {"", ""},
      {"BASES\\04_2026.kvb", "BASES\\04_2026.kvb"},
      {"c:\\t-mail\\x1B\\new", "c:\\t-mail\\x1B\\new"},
      {"News \"of\" the week.txt", "News \"of\" the week.txt"},
      {"\x80\xC4\xFF \xC3\xA9t\xC3\xA9.zip", "\x80\xC4\xFF \xC3\xA9t\xC3\xA9.zip"},
      // The named escapes.
      {"a\tb", "a\\tb"},
      {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},
      // The others by their number, in upper-case hexadecimal.
      {"\x1B[2J", "\\x1B[2J"},
      {"a\x7F", "a\\x7F"},
      {"a\0b"s, "a\\x00b"},
      {"\x01\x1F", "\\x01\\x1F"},
      // A forged entry stays on its line.
      {"x\r\nInvalid File Size  #File: FORGED.kvb", "x\\r\\nInvalid File Size  #File: FORGED.kvb"},
      // In a text that holds a control byte a backslash is doubled, so that the shown text
      // reads back to one text only: a backslash and an "n" are not a line feed.
      {"BASES\\a\x1B.kvb", "BASES\\\\a\\x1B.kvb"},
      {"\\n\n", "\\\\n\\n"},
      {"\\\x1B", "\\\\\\x1B"},
      // Bytes from 128 up beside a control byte are still as they are.
      {"\xC3\xA9\t\x9B", "\xC3\xA9\\t\x9B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.text), c.shown) << "text: " << ::testing::PrintToString(c.text);
    EXPECT_EQ(HoldsControlByte(c.text), c.text != c.shown)
        << "text: " << ::testing::PrintToString(c.text);
    std::string appended = "before ";
    AppendShown(appended, c.text);
    EXPECT_EQ(appended, "before " + c.shown);
  }
}

// The reading back that the rule promises for a text that holds a control byte.
std::string ReadBack(std::string_view shown) {
  std::string text;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] != '\\') {
      text.push_back(shown[at]);
      continue;
    }
    switch (shown.at(++at)) {
      case '\\':
        text.push_back('\\');
        break;
      case 't':
        text.push_back('\t');
        break;
      case 'n':
        text.push_back('\n');
        break;
      case 'r':
        text.push_back('\r');
        break;
      case 'x':
        text.push_back(
            static_cast<char>(std::stoi(std::string(shown.substr(at + 1, 2)), nullptr, 16)));
        at += 2;
        break;
      default:
        ADD_FAILURE() << "no such escape in " << shown;
    }
  }
  return text;
}

TEST(ShownText, AnEscapedTextReadsBackToItsBytesAndHoldsNoControlByte) {
  // Every pair of bytes, beside a control byte so that the text is escaped.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text = {static_cast<char>(first), static_cast<char>(second), '\x01'};
      const std::string shown = Shown(text);
      ASSERT_FALSE(HoldsControlByte(shown)) << first << " " << second;
      ASSERT_EQ(ReadBack(shown), text) << first << " " << second;
    }
  }
}

TEST(ShownText, TheReportOfARunsEndShowsItsNamesByTheRule) {
  console::CaptureForTests();
  try {
    RuntimeError(DosReadFault, "reading", "BASES\\x\r\nInvalid\x1B[2J.kvb");
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.exitCode, 100);
  }
  EXPECT_EQ(console::TakeCaptured(),
            "Runtime error 100 reading BASES\\\\x\\r\\nInvalid\\x1B[2J.kvb\n");
  try {
    ReportAndEnd("Can't repair base file BASES\\04_2026.kvb: it is not a plain file", 5);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.exitCode, 5);
  }
  EXPECT_EQ(console::TakeCaptured(),
            "Can't repair base file BASES\\04_2026.kvb: it is not a plain file\n");
  ResetTestSeams();
}

}  // namespace
}  // namespace platform
