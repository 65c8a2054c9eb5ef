#include "areas/archive_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "areas/archive_test_support.h"

namespace areas {
namespace {

// The functions work: a reader is made and freed through them.
void ExpectAReader(const ArchiveFunctions& calls) {
  ASSERT_NE(calls.archive_read_new, nullptr);
  ASSERT_NE(calls.archive_read_free, nullptr);
  struct archive* reader = calls.archive_read_new();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(calls.archive_read_support_format_zip(reader), ARCHIVE_OK);
  EXPECT_EQ(calls.archive_read_free(reader), ARCHIVE_OK);
}

TEST(ArchiveLibrary, TheLibraryGivesTheFunctionsAndTheirHolderTakesThemAlong) {
  ArchiveLibrary first = fixture::LoadArchiveLibraryForTest();
  ExpectAReader(first.Functions());
  ArchiveLibrary second(std::move(first));
  EXPECT_EQ(first.Functions().archive_read_new, nullptr);
  ExpectAReader(second.Functions());
  ArchiveLibrary third = fixture::LoadArchiveLibraryForTest();
  third = std::move(second);
  EXPECT_EQ(second.Functions().archive_entry_pathname, nullptr);
  ExpectAReader(third.Functions());
}

// Where libarchive is loaded, a library that is not there, or lacks the first function the
// readers call, fails with the loader's reason; where it is linked in, nothing is loaded and
// any name gives its functions.
TEST(ArchiveLibrary, ALibraryThatCannotBeLoadedOrLacksAFunctionGivesTheLoadersReason) {
  const struct {
    std::string name;
    std::string reasonNames;
  } cases[] = {
      {"libkv-not-there.so.13", "libkv-not-there.so.13"},
      {KV_TEST_LIBRARY_PATH, "archive_read_new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = ArchiveLibrary::Load(c.name);
    if (ArchiveLibraryLinkedIn) {
      ASSERT_TRUE(std::holds_alternative<ArchiveLibrary>(loaded));
      ExpectAReader(std::get<ArchiveLibrary>(loaded).Functions());
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<platform::LoadFailure>(loaded));
    const std::string& reason = std::get<platform::LoadFailure>(loaded).reason;
    EXPECT_NE(reason.find(c.reasonNames), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace areas
