/*
 * Checks how arguments become settings and how the dry-run flag picks the directory use, by way of
 * a helper that builds an argv from strings.
 */
#include "renamer/run_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_test_print.h"

namespace renamer {
namespace {

// The words are taken by value because argv needs writable characters, and they must outlive the
// call that reads the pointers. No null pointer follows the last word, so the code under test has
// to stop at argc.
RunSettings SettingsOf(std::vector<std::string> words, bool dryRun) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return SettingsFromArguments(static_cast<int>(argv.size()), argv.data(), dryRun,
                               calendar::StartDate{2024, 12});
}

TEST(RunSettings, TakesThePathAndTheMasksGivenAndDefaultsTheRest) {
  const struct {
    std::vector<std::string> words;
    std::string basePath;
    std::string oldMask;
    std::string newMask;
  } cases[] = {
      {{"msh", "bases"}, "bases\\", "mm_yyyy", "yyyy_mm"},
      {{"msh", "c:\\bases\\", "YYYY_MM"}, "c:\\bases\\", "yyyy_mm", "yyyy_mm"},
      {{"msh", "/srv/b", "MM_YYYY", "YYYYMM", "ignored"}, "/srv/b\\", "mm_yyyy", "yyyymm"},
  };
  // The second row gives an old mask alone, which equals the default new mask once lower-cased.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const RunSettings settings = SettingsOf(c.words, false);
    EXPECT_EQ(settings.basePath, c.basePath);
    EXPECT_EQ(settings.oldMask, c.oldMask);
    EXPECT_EQ(settings.newMask, c.newMask);
  }
}

TEST(RunSettings, ADryRunOnlyReadsTheBaseDirectory) {
  EXPECT_EQ(DirectoryUseOf(SettingsOf({"msh", "bases"}, true)), DirectoryUse::Read);
  EXPECT_EQ(DirectoryUseOf(SettingsOf({"msh", "bases"}, false)), DirectoryUse::Change);
  EXPECT_TRUE(SettingsOf({"msh", "bases"}, true).dryRun);
}

}  // namespace
}  // namespace renamer
