#include "renamer/target_verdict.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing.h"

namespace renamer {
namespace {

namespace fs = std::filesystem;

class TargetVerdictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "msh-verdict-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const char* name : {"05_2001.kvb", "06_2001.kvb", "07_2001.kvb", "05-2001.KVB"}) {
      std::ofstream(dir_ + "/" + name) << name;
    }
    fs::create_hard_link(dir_ + "/05_2001.kvb", dir_ + "/2001_05.kvb");
    fs::copy_file(dir_ + "/06_2001.kvb", dir_ + "/2001_06.kvb");
    fs::create_symlink("07_2001.kvb", dir_ + "/2001_07.kvb");
    fs::create_directory(dir_ + "/2001_08.kvb");
    std::ofstream(dir_ + "/08_2001.kvb") << "08";
    platform::ForgetDirectoryCache();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

TEST_F(TargetVerdictTest, TellsWhatTheTargetIsToTheRename) {
  const struct {
    std::string stored;
    std::string target;
    TargetVerdict verdict;
  } cases[] = {
      {"05_2001.kvb", "2001_09.kvb", TargetVerdict::Rename},
      {"08_2001.kvb", "2001_08.kvb", TargetVerdict::Rename},  // a directory refuses it later
      {"05-2001.KVB", "05-2001.KVB", TargetVerdict::AlreadyNamed},
      {"05_2001.kvb", "2001_05.kvb", TargetVerdict::FinishRename},  // one file, two names
      {"05_2001.kvb", "2001_05.KVB", TargetVerdict::FinishRename},
      {"06_2001.kvb", "2001_06.kvb", TargetVerdict::Taken},  // a copy
      {"07_2001.kvb", "2001_07.kvb", TargetVerdict::Taken},  // a link to the stored name
      {"2001_07.kvb", "07_2001.kvb", TargetVerdict::Taken},  // the stored name is the link
      // Not byte for byte: the target is the stored entry itself in another letter case.
      {"05-2001.KVB", "05-2001.kvb", TargetVerdict::Taken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored + " -> " + c.target);
    EXPECT_EQ(TargetVerdictOf(c.stored, c.target, dir_ + "/" + c.stored, dir_ + "/" + c.target),
              c.verdict);
  }
}

}  // namespace
}  // namespace renamer
