/*
 * Checks both results of LoadArchiveLibrary: a library whose functions can be called, or a single
 * line of refusal. The failures are provoked by a loader told to refuse and by a library that
 * lacks a needed function.
 */
#include "checker/describe_option.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/testing.h"

namespace checker {
namespace {

class LoadArchiveLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (areas::ArchiveLibraryLinkedIn) GTEST_SKIP() << "libarchive is linked into this build";
  }
  // The refusal is switched on by a free function rather than a fixture member, so it is reset
  // after each test, failed ones included.
  void TearDown() override { platform::ResetTestSeams(); }
};

TEST_F(LoadArchiveLibraryTest, TheLibraryIsLoadedWithTheFunctionsTheReadersCall) {
  auto loaded = LoadArchiveLibrary();
  ASSERT_TRUE(std::holds_alternative<areas::ArchiveLibrary>(loaded))
      << std::get<std::string>(loaded);
  EXPECT_NE(std::get<areas::ArchiveLibrary>(loaded).Functions().archive_read_data_block, nullptr);
}

TEST_F(LoadArchiveLibraryTest, ALibraryThatCannotBeLoadedIsOneLineWithTheLoadersReason) {
  platform::RefuseSharedLibrariesForTests(true);
  auto refused = LoadArchiveLibrary();
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "vettrix: --describe needs the library libarchive.so.13, which cannot be loaded: "
            "libarchive.so.13: refused by a test");
}

TEST_F(LoadArchiveLibraryTest, ALibraryThatLacksAFunctionIsOneLineNamingIt) {
  const std::string library = KV_TEST_LIBRARY_PATH;
  auto refused = LoadArchiveLibrary(library);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  const std::string& line = std::get<std::string>(refused);
  const std::string start =
      "vettrix: --describe needs the library " + library + ", which cannot be loaded: ";
  // The start is compared first and the function's name is searched for behind it, so a library
  // path containing that name cannot satisfy the check.
  EXPECT_EQ(line.substr(0, start.size()), start);
  EXPECT_NE(line.find("archive_read_new", start.size()), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace checker
