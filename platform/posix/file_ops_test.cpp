#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos_error.h"
#include "platform/host_internal.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

TEST(DosError, MapsHostErrorsToDosNumbers) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  const std::string inDir = dir / "missing.kvb";
  const std::string inMissingDir = dir / "nodir/missing.kvb";
  const std::string underFile = dir / "file/missing.kvb";
  struct Case {
    int errnum;
    FileOperation operation;
    std::string hostPath;
    int dos;
  } cases[] = {
      {0, FileOperation::Read, "", 0},
      // A missing entry: the file itself when its directory is there, else the way to it.
      {ENOENT, FileOperation::Open, inDir, 2},
      {ENOENT, FileOperation::Remove, inDir, 2},
      {ENOENT, FileOperation::Open, inMissingDir, 3},
      {ENOENT, FileOperation::Rename, inMissingDir, 3},
      {ENOENT, FileOperation::Attributes, underFile, 3},
      {ENOENT, FileOperation::Read, "", 2},  // no name: an open file's entry
      {ENOTDIR, FileOperation::Open, inDir, 3},
      {ENAMETOOLONG, FileOperation::Create, inDir, 3},
      {ELOOP, FileOperation::Open, inDir, 3},
      {EMFILE, FileOperation::Open, inDir, 4},
      {ENFILE, FileOperation::Create, inDir, 4},
      {EACCES, FileOperation::Open, inDir, 5},
      {EPERM, FileOperation::Rename, inDir, 5},
      {EROFS, FileOperation::Create, inDir, 5},
      {EISDIR, FileOperation::Open, inDir, 5},
      {EEXIST, FileOperation::Rename, inDir, 5},
      {ENOTEMPTY, FileOperation::Remove, inDir, 5},
      {ENOMEM, FileOperation::Read, "", 8},
      {EXDEV, FileOperation::Rename, inDir, 17},
      {EIO, FileOperation::Read, "", 100},
      {EIO, FileOperation::Open, inDir, 100},
      {EIO, FileOperation::Search, inDir, 100},
      {EIO, FileOperation::Attributes, inDir, 100},
      {EIO, FileOperation::Write, "", 101},
      {ENOSPC, FileOperation::Write, "", 101},
      {EFBIG, FileOperation::Write, "", 101},
      {EDQUOT, FileOperation::Close, "", 101},
      {ENOSPC, FileOperation::Create, inDir, 101},
      {EIO, FileOperation::Rename, inDir, 101},
      {EIO, FileOperation::Remove, inDir, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.errnum << " operation "
                                      << static_cast<int>(c.operation) << " on " << c.hostPath);
    EXPECT_EQ(detail::DosErrorOf(c.errnum, c.operation, c.hostPath), c.dos);
  }
}

// Every file below dir with its content, as "path=content" in byte order of the paths.
std::string Tree(const std::string& dir) {
  std::vector<std::string> items;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string relative = std::filesystem::relative(entry.path(), dir).string();
    items.push_back(entry.is_directory() ? relative + "/"
                                         : relative + "=" + ReadFile(entry.path()));
  }
  std::sort(items.begin(), items.end());
  std::string tree;
  for (const std::string& item : items) tree += item + " ";
  return tree;
}

TEST(RenameFile, RenamesButNeverReplaces) {
  const std::string original = "B.TXT=B Sub/ Sub/c.txt=C a.txt=A ";
  struct Case {
    const char* from;
    const char* to;
    int result;
    const char* tree;  // nullptr: as it was
  } cases[] = {
      {"a.txt", "new.txt", 0, "B.TXT=B Sub/ Sub/c.txt=C new.txt=A "},
      {"A.TXT", "sub\\New.txt", 0, "B.TXT=B Sub/ Sub/New.txt=A Sub/c.txt=C "},
      {"SUB", "Other", 0, "B.TXT=B Other/ Other/c.txt=C a.txt=A "},
      {"a.txt", "B.TXT", 5, nullptr},
      {"a.txt", "b.txt", 5, nullptr},  // the target exists in another case
      {"a.txt", "A.TXT", 5, nullptr},  // the same entry in another case
      {"a.txt", "a.txt", 5, nullptr},
      {"a.txt", "sub", 5, nullptr},  // a directory
      {"a.txt", "sub\\C.TXT", 5, nullptr},
      {"missing.txt", "x.txt", 2, nullptr},
      {"nodir\\a.txt", "x.txt", 3, nullptr},
      {"a.txt", "nodir\\x.txt", 3, nullptr},
      {"a.txt\\x", "y.txt", 3, nullptr},  // a path through a file
      {"a.txt", "b.txt\\y", 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    TempDir dir;
    WriteFile(dir / "a.txt", "A");
    WriteFile(dir / "B.TXT", "B");
    std::filesystem::create_directory(dir / "Sub");
    WriteFile(dir / "Sub/c.txt", "C");
    ASSERT_EQ(Tree(dir.path()), original);
    const std::string t = dir.path() + "/";
    EXPECT_EQ(RenameFile(t + c.from, t + c.to), c.result);
    EXPECT_EQ(Tree(dir.path()), c.tree != nullptr ? c.tree : original);
  }
}

TEST(RenameFile, AcrossFileSystemsGives17) {
  TempDir dir;
  WriteFile(dir / "a.txt", "A");
  struct stat here {};
  struct stat there {};
  if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system (/dev/shm) here";
  }
  std::string target = "/dev/shm/platform_test_" + std::to_string(getpid());
  EXPECT_EQ(RenameFile(dir / "a.txt", target), 17);
  EXPECT_EQ(ReadFile(dir / "a.txt"), "A");
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(RemoveFile, RemovesAFileByItsDosName) {
  struct Case {
    const char* name;
    int result;
    const char* tree;
  } cases[] = {
      {"A.TXT", 0, "Sub/ "},
      {"a.txt", 0, "Sub/ "},
      {"missing.txt", 2, "Sub/ a.txt=A "},
      {"nodir\\a.txt", 3, "Sub/ a.txt=A "},
      {"sub", 5, "Sub/ a.txt=A "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.txt", "A");
    std::filesystem::create_directory(dir / "Sub");
    EXPECT_EQ(RemoveFile(dir.path() + "\\" + c.name), c.result);
    EXPECT_EQ(Tree(dir.path()), c.tree);
  }
}

TEST(GetAttributes, TellsDirectoriesHiddenEntriesAndPlainFiles) {
  TempDir dir;
  WriteFile(dir / "file.txt", "f");
  WriteFile(dir / ".hidden", "h");
  std::filesystem::create_directory(dir / "Sub");
  std::filesystem::create_directory(dir / ".hdir");
  struct Case {
    const char* name;
    int result;
    std::uint8_t attributes;
  } cases[] = {
      {"FILE.TXT", 0, AttrArchive},
      {".HIDDEN", 0, AttrArchive | AttrHidden},
      {"sub", 0, AttrDirectory},
      {"sub\\", 0, AttrDirectory},
      {".hdir", 0, AttrDirectory | AttrHidden},
      {"missing.txt", 2, 0},
      {"nodir\\file.txt", 3, 0},
      {"file.txt\\x", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t attributes = 0xFF;
    EXPECT_EQ(GetAttributes(dir.path() + "\\" + c.name, attributes), c.result);
    EXPECT_EQ(attributes, c.attributes);
  }
}

TEST(GetAttributes, TellsAFileThatCannotBeWrittenAsReadOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  TempDir dir;
  WriteFile(dir / "locked.txt", "l");
  std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::owner_read);
  std::uint8_t attributes = 0;
  EXPECT_EQ(GetAttributes(dir / "locked.txt", attributes), 0);
  EXPECT_EQ(attributes, AttrArchive | AttrReadOnly);
}

}  // namespace
}  // namespace platform
