#include "renamer/file_exists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_name.h"
#include "platform/testing.h"

namespace renamer {
namespace {

namespace fs = std::filesystem;

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "msh-exists-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Make("2001_05.KVB");
    Make(".hidden.kvb");
    Make("locked.kvb");
    fs::permissions(dir_ + "/locked.kvb", fs::perms::owner_read);
    fs::create_directory(dir_ + "/2001_06.kvb");
    fs::create_symlink("gone.kvb", dir_ + "/dangling.kvb");
    fs::create_symlink("loop.kvb", dir_ + "/loop.kvb");
    fs::create_symlink("2001_05.KVB", dir_ + "/to_file.kvb");
    fs::create_symlink("2001_06.kvb", dir_ + "/to_dir.kvb");
    platform::ForgetDirectoryCache();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Make(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x\r\n"; }

  std::string dir_;
};

TEST_F(FileExistsTest, CountsFilesOfAnyKindAndLinksButNotDirectories) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {"", false},
      {dir_ + "\\2001_05.KVB", true},
      {dir_ + "\\2001_05.kvb", true},  // letter case does not matter
      {dir_ + "/.hidden.kvb", true},
      {dir_ + "\\locked.kvb", true},
      {dir_ + "\\2001_06.kvb", false},  // a subdirectory
      {dir_ + "\\2001_07.kvb", false},
      // A symbolic link holds its name unless it leads to a directory.
      {dir_ + "\\dangling.kvb", true},
      {dir_ + "\\LOOP.kvb", true},
      {dir_ + "\\to_file.kvb", true},
      {dir_ + "\\to_dir.kvb", false},
      {dir_ + "\\2001_05.KVB\\x.kvb", false},  // through a file
      {dir_ + "\\nowhere\\2001_05.kvb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
  }
}

}  // namespace
}  // namespace renamer
