#include "areas/description_text.h"

#include <gtest/gtest.h>

#include <string>

namespace areas {
namespace {

TEST(DescriptionText, TheMembersTextBecomesOneLineInTheRoom) {
  const std::string long150 = std::string(140, 'a') + " bbbbbbbbb";  // 150 characters
  const struct {
    std::string member;
    std::size_t room;
    std::string expected;
  } cases[] = {
      {"Nice file", 150, "Nice file"},
      // Lines joined by one blank, whatever ends them.
      {"First line\r\nSecond line\r\n", 150, "First line Second line"},
      {"First\nSecond\rThird", 150, "First Second Third"},
      // Runs of blanks and control characters one blank; none at either end.
      {"  \t Tabs\t\tand   blanks \x01\x02 and\x7f"
       "bells\a  \r\n\r\n",
       150, "Tabs and blanks and bells"},
      {std::string("nul\0byte", 8), 150, "nul byte"},
      // Double quotes made single, for the field is quoted.
      {"The \"best\" tool", 150, "The 'best' tool"},
      {"\"\"", 150, "''"},
      // Bytes above 127 (code page 437) kept as they are.
      {"\xb0\xb1\xb2 Box \xc4\xc4 \x80\xff", 150, "\xb0\xb1\xb2 Box \xc4\xc4 \x80\xff"},
      // Ctrl-Z ends the text, as it ends a DOS text file.
      {"Before\x1a"
       "after",
       150, "Before"},
      // Nothing left: empty.
      {"", 150, ""},
      {" \r\n\t\x1a text after the end", 150, ""},
      // Cut at the last blank that fits.
      {"one two three", 9, "one two"},
      {"one two three", 7, "one two"},  // the word ends just at the room
      {"one two three", 8, "one two"},
      {"one two three", 6, "one"},
      // No blank that fits: cut hard.
      {"abcdefghij klm", 4, "abcd"},
      {"abcdefghij", 9, "abcdefghi"},
      {"abcdefghij", 10, "abcdefghij"},
      {"anything", 0, ""},
      // Never more than 150, however much room.
      {long150, 255, long150},
      {long150 + " cc", 255, long150},
      {long150 + "c", 255, std::string(140, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("member \"" + c.member + "\", room " + std::to_string(c.room));
    EXPECT_EQ(DescriptionText(c.member, c.room), c.expected);
  }
}

TEST(DescriptionText, AMemberOfAnySizeGivesAtMostTheRoom) {
  const std::string words = [] {
    std::string all;
    for (int i = 0; i < 10000; ++i) all += "word\r\n\"x\" ";
    return all;
  }();
  for (std::size_t room : {0u, 1u, 5u, 6u, 7u, 100u, 150u, 200u}) {
    const std::string text = DescriptionText(words, room);
    EXPECT_LE(text.size(), std::min<std::size_t>(room, MostDescriptionLength)) << room;
    EXPECT_EQ(text.find('"'), std::string::npos);
    EXPECT_TRUE(text.empty() || (text.front() != ' ' && text.back() != ' ')) << text;
  }
}

}  // namespace
}  // namespace areas
