/*
 * Holds IsFidoAddress to a table of chosen texts and then to the split-based reading on 20000
 * generated ones. Both readings must agree on each text, so a change to one needs the same change
 * in the other.
 */
#include "checker/fido_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/fido_address_by_split.h"
#include "text/fields.h"
#include "text/text_test_print.h"

namespace checker {
namespace {

// "2:345/6." passes because the text ends after the delimiter, and "2:345/6.7.8" because reading
// stops at the point. "2:345/6..7" fails: its run ".." is not ".".
TEST(FidoAddressTest, ZoneNetNodeAndAnOptionalPoint) {
  struct Case {
    const char* text;
    bool isAddress;
  } cases[] = {
      {"2:345/6", true},     {"2:345/6.7", true},    {"2:345/6.", true},    {"2:345/6.7.8", true},
      {"$2:+345/-6", true},  {"99999:1/1", true},    {":2:345/6", true},    {"2:345", false},
      {"345/6", false},      {"2::345/6", false},    {"2:345/6-7", false},  {"2:345/6.x", false},
      {"2/345:6", false},    {"2:345//6", false},    {"2:345/6..7", false}, {"", false},
      {"2:345/6/7", false},  {"\"2:345/6\"", false}, {"2:345/6:7", false},  {"a:345/6", false},
      {"2:345/6.7x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsFidoAddress(c.text), c.isAddress);
    EXPECT_EQ(IsFidoAddressBySplit(c.text), c.isAddress);
  }
}

TEST(FidoAddressTest, ReadsEveryTextAsTheSplitAtItsDelimitersDoes) {
  // Texts of the characters that matter to an address, of every length up to 255 and more.
  const std::string alphabet = "0123456789:/.\" +-$aFx";
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::uint32_t seed = 2024;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, and the callers take small remainders.
    return seed >> 8;
  };
  int addresses = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Every hundredth text is 250 to 269 characters long, on both sides of the 255 limit.
    const std::size_t length = round % 100 == 0 ? 250 + next() % 20 : next() % 16;
    // Mostly the shape of an address, with a character changed now and then.
    const char* shapes[] = {"2:345/6", "2:345/6.7", "$1F:+2/-3.4", "::1/2/3.."};
    text = shapes[next() % 4];
    while (text.size() < length) text += alphabet[next() % alphabet.size()];
    if (next() % 2 == 0 && !text.empty())
      text[next() % text.size()] = alphabet[next() % alphabet.size()];
    SCOPED_TRACE(text);
    const bool expected = IsFidoAddressBySplit(text);
    ASSERT_EQ(IsFidoAddress(text), expected);
    addresses += expected ? 1 : 0;
  }
  // Both answers came up often.
  EXPECT_GT(addresses, 2000);
  EXPECT_LT(addresses, 18000);
}

}  // namespace
}  // namespace checker
