#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/host_internal.h"
#include "platform/test_support.h"
#include "platform/testing.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

using fixture::Names;
using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Links refused or not, a replacement gives the same files: the new content under the name,
// the old one under the backup name, nothing else; abandoned, it leaves the file alone.
class FileReplacementTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { RefuseCallsForTests({.links = GetParam()}); }
  void TearDown() override { ResetTestSeams(); }
};

TEST_P(FileReplacementTest, CommittedTheCopyHasTheNameAndTheBackupTheOldContent) {
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", "old\r\n");
  ASSERT_EQ(chmod((dir / "04_1999.kvb").c_str(), 0640), 0);
  const ino_t original = InodeOf(dir / "04_1999.kvb");
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "04_1999.kvb"), DosOk);
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    ASSERT_EQ(replacement.TakeOwnerAndMode(), DosOk);
    ASSERT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive), DosOk);
    ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
    ASSERT_EQ(replacement.Commit(), DosOk);
    EXPECT_TRUE(replacement.Committed());
  }
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), "new\r\n");
  EXPECT_EQ(ReadFile(dir / "04_1999.kvx"), "old\r\n");
  // A link keeps the very file; a copy is a file of its own.
  EXPECT_EQ(InodeOf(dir / "04_1999.kvx") == original, !GetParam());
  struct stat status {};
  ASSERT_EQ(stat((dir / "04_1999.kvb").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(stat((dir / "04_1999.kvx").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
}

TEST_P(FileReplacementTest, AbandonedOrRefusedItLeavesTheFileAlone) {
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", "old\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "04_1999.kvb"), DosOk);
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    ASSERT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive), DosOk);
    ASSERT_EQ(replacement.Write("half"), DosOk);
  }  // abandoned
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), "old\r\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"04_1999.kvb"});

  // A backup name taken in another case is never replaced.
  WriteFile(dir / "04_1999.KVX", "older\r\n");
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    EXPECT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive),
              DosAccessDenied);
  }
  EXPECT_EQ(ReadFile(dir / "04_1999.KVX"), "older\r\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"04_1999.KVX", "04_1999.kvb"}));
}

TEST_P(FileReplacementTest, AFileChangedMeanwhileIsNotReplaced) {
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", "old\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "04_1999.kvb"), DosOk);
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    ASSERT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive), DosOk);
    ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
    {
      std::ofstream append(dir / "04_1999.kvb", std::ios::binary | std::ios::app);
      append << "late\r\n";
    }
    EXPECT_EQ(replacement.Commit(), DosLockViolation);
    EXPECT_FALSE(replacement.Committed());
  }
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), "old\r\nlate\r\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"04_1999.kvb"});
}

INSTANTIATE_TEST_SUITE_P(LinksAllowedOrRefused, FileReplacementTest, ::testing::Bool());

TEST(FileReplacement, WithoutLinksOrNoReplaceRenamesTheBackupNeedsTheDirectoryHeld) {
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", "old\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "04_1999.kvb"), DosOk);
  RefuseCallsForTests({.links = true, .renameWithoutReplace = true});
  {
    // Not held: refused, and nothing is left of the attempt.
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    EXPECT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::None), DosAccessDenied);
    EXPECT_TRUE(replacement.NeedsDirectoryHeld());
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"04_1999.kvb"});
  {
    // Held: a plain rename once the name is found free, never over a name that is taken.
    WriteFile(dir / "04_1999.kvx", "older\r\n");
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    EXPECT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive),
              DosAccessDenied);
    EXPECT_FALSE(replacement.NeedsDirectoryHeld());
    EXPECT_EQ(ReadFile(dir / "04_1999.kvx"), "older\r\n");
    ASSERT_EQ(::unlink((dir / "04_1999.kvx").c_str()), 0);
    ForgetDirectoryCache();
  }
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    ASSERT_EQ(replacement.MakeBackup(dir / "04_1999.kvx", DirectoryHold::Exclusive), DosOk);
    ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
    ASSERT_EQ(replacement.Commit(), DosOk);
    ASSERT_EQ(replacement.CloseReplaced(), DosOk);
  }
  RefuseCallsForTests({});
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), "new\r\n");
  EXPECT_EQ(ReadFile(dir / "04_1999.kvx"), "old\r\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
}

TEST(ReplacementLeftovers, FindsTheCopiesBesideAFileByItsNameAsOnDisk) {
  TempDir dir;
  for (const char* name : {"04_1999.kvb", "05_1999.kvb", ".04_1999.kvb.vettrix-abc123",
                           ".04_1999.kvb.vettrix-XYZ789", ".05_1999.kvb.vettrix-short",
                           ".04_1999.KVB.vettrix-abc123", "04_1999.kvb.vettrix-abc123"}) {
    WriteFile(dir / name, "x");
  }
  const ReplacementLeftovers leftovers(dir.path() + "\\");
  TextReader reader;
  ASSERT_EQ(reader.Open(dir / "04_1999.kvb"), DosOk);
  EXPECT_EQ(
      leftovers.CopiesBeside(reader),
      (std::vector<std::string>{".04_1999.kvb.vettrix-XYZ789", ".04_1999.kvb.vettrix-abc123"}));
  ASSERT_EQ(reader.Open(dir / "05_1999.kvb"), DosOk);
  EXPECT_EQ(leftovers.CopiesBeside(reader), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
