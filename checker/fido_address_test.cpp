#include "checker/fido_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/fields.h"
#include "text/text_file.h"
#include "text/text_test_print.h"

namespace checker {
namespace {

class FidoAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text::StartTextUnit();
    text::KeepQuotes = true;
  }
};

TEST_F(FidoAddressTest, ZoneNetNodeAndAnOptionalPoint) {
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
  }
}

TEST_F(FidoAddressTest, TheFieldsOfTheLineUnderCheckSurvive) {
  const char* line = " XYZ file.zip \"a b\" 1024 2:345/6 2:345/6.7";
  const std::int16_t last = text::SplitFields(line, true);
  std::vector<std::string> fieldsBefore;
  for (int k = 0; k <= text::MaxFieldIndex; ++k) fieldsBefore.push_back(text::Fields[k].Str());
  const text::Text delimitersBefore = text::Delimiters;
  std::vector<std::string> separatorsBefore;
  for (int k = -1; k <= text::MaxFieldIndex; ++k)
    separatorsBefore.push_back(text::Separators[k].Str());

  // The address passed is itself one of the fields, as in the checks.
  EXPECT_TRUE(IsFidoAddress(text::Fields[4]));
  EXPECT_TRUE(IsFidoAddress(text::Fields[5]));

  EXPECT_EQ(last, 5);
  for (int k = 0; k <= text::MaxFieldIndex; ++k) {
    EXPECT_EQ(text::Fields[k], fieldsBefore[static_cast<std::size_t>(k)]) << k;
  }
  EXPECT_EQ(text::Delimiters, delimitersBefore);
  for (int k = -1; k <= text::MaxFieldIndex; ++k) {
    EXPECT_EQ(text::Separators[k], separatorsBefore[static_cast<std::size_t>(k + 1)]) << k;
  }
  EXPECT_EQ(text::SavedFieldsDepth(), 0u);
}

}  // namespace
}  // namespace checker
