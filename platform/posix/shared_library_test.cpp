#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/test_support.h"
#include "platform/testing.h"

namespace platform {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

const std::string TestLibrary = KV_TEST_LIBRARY_PATH;

class SharedLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetTestSeams(); }
};

int Answer(const SharedLibrary& library) {
  LoadFailure failure;
  const SharedLibrary::Function found = library.Find("kv_test_library_answer", failure);
  EXPECT_NE(found, nullptr) << failure.reason;
  if (found == nullptr) return -1;
  return reinterpret_cast<int (*)()>(found)();
}

TEST_F(SharedLibraryTest, ALoadedLibraryGivesItsFunctionsAndNoOther) {
  SharedLibrary library;
  EXPECT_EQ(library.Open(TestLibrary), std::nullopt);
  EXPECT_TRUE(library.IsOpen());
  EXPECT_EQ(Answer(library), 42);

  LoadFailure failure;
  EXPECT_EQ(library.Find("kv_test_library_question", failure), nullptr);
  EXPECT_NE(failure.reason.find("kv_test_library_question"), std::string::npos) << failure.reason;
}

TEST_F(SharedLibraryTest, ALibraryThatCannotBeLoadedIsNamedWithTheLoadersReason) {
  TempDir dir;
  WriteFile(dir / "libkv-text.so.1", "not a library\n");
  const std::string cases[] = {"libkv-not-there.so.1", dir / "libkv-text.so.1", dir.path()};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    SharedLibrary library;
    const std::optional<LoadFailure> failure = library.Open(name);
    ASSERT_NE(failure, std::nullopt);
    EXPECT_NE(failure->reason.find(name), std::string::npos) << failure->reason;
    EXPECT_FALSE(library.IsOpen());
    LoadFailure notLoaded;
    EXPECT_EQ(library.Find("kv_test_library_answer", notLoaded), nullptr);
    EXPECT_FALSE(notLoaded.reason.empty());
  }
}

TEST_F(SharedLibraryTest, ARefusedLoadFailsUntilTheSeamsAreReset) {
  RefuseSharedLibrariesForTests(true);
  SharedLibrary library;
  const std::optional<LoadFailure> failure = library.Open(TestLibrary);
  ASSERT_NE(failure, std::nullopt);
  EXPECT_EQ(failure->reason, TestLibrary + ": refused by a test");
  EXPECT_FALSE(library.IsOpen());
  ResetTestSeams();
  EXPECT_EQ(library.Open(TestLibrary), std::nullopt);
  EXPECT_EQ(Answer(library), 42);
}

TEST_F(SharedLibraryTest, TheLibraryMovesWithItsObject) {
  SharedLibrary first;
  ASSERT_EQ(first.Open(TestLibrary), std::nullopt);
  SharedLibrary second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(Answer(second), 42);
  SharedLibrary third;
  third = std::move(second);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(Answer(third), 42);
}

}  // namespace
}  // namespace platform
