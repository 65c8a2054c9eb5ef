/*
 * Checks Text as a string limited to 255 characters: building and appending silently drop what
 * goes beyond, zero bytes are kept, and copies can be changed without touching each other.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text_test_print.h"

namespace text {
namespace {

TEST(Text, HoldsAtMost255Characters) {
  const struct {
    std::size_t length;
    std::size_t kept;
  } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string chars(c.length, 'x');
    const Text text(chars);
    EXPECT_EQ(text.Length(), c.kept);
    EXPECT_EQ(text.View(), chars.substr(0, c.kept));
    EXPECT_EQ(text.Empty(), c.kept == 0);
  }
}

TEST(Text, AppendCutsAt255) {
  Text text(std::string(250, 'a'));
  text += "bcd";
  EXPECT_EQ(text.Length(), 253u);
  // From 253 only two more fit, so "efghij" adds "ef"; a single character is dropped once the text
  // is full.
  text.Append("efghij");
  EXPECT_EQ(text.Length(), 255u);
  EXPECT_EQ(text.View().substr(250), "bcdef");
  text += 'z';
  EXPECT_EQ(text.Length(), 255u);
  EXPECT_EQ(text[254], 'f');

  const Text joined = Text(std::string(200, 'p')) + std::string(100, 'q');
  EXPECT_EQ(joined.Str(), std::string(200, 'p') + std::string(55, 'q'));
}

TEST(Text, KeepsEveryByteValue) {
  std::string bytes;
  // Fills all 255 places with the values 1 to 255, then puts a zero in place of 11, so the length
  // cannot depend on a terminator.
  for (int c = 0; c < 255; ++c) bytes += static_cast<char>(c + 1);
  bytes[10] = '\0';
  const Text text(bytes);
  EXPECT_EQ(text.Str(), bytes);
}

TEST(Text, CopiesAreIndependent) {
  Text original("abc");
  Text copy = original;
  copy[0] = 'X';
  copy += "d";
  EXPECT_EQ(original, "abc");
  EXPECT_EQ(copy, "Xbcd");
  original = copy;
  EXPECT_EQ(original, copy);
  original.Truncate(2);
  EXPECT_EQ(original, "Xb");
  // Truncating to more than the current length changes nothing.
  original.Truncate(10);
  EXPECT_EQ(original, "Xb");
  original.Clear();
  EXPECT_TRUE(original.Empty());
  EXPECT_EQ(original, std::string());
}

}  // namespace
}  // namespace text
