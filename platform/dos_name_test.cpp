#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/test_support.h"
#include "platform/text_writer.h"

namespace platform {
namespace {

using fixture::AgeEntry;
using fixture::TempDir;
using fixture::Upper;
using fixture::WriteFile;

TEST(DosName, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* name;
    const char* directory;
    const char* last;
  } cases[] = {
      {"C:\\BASES\\04_1999.kvb", "C:\\BASES\\", "04_1999.kvb"},
      {"bases/04_1999.kvb", "bases/", "04_1999.kvb"},
      {"a\\b/c", "a\\b/", "c"},
      {"kvra.ini", "", "kvra.ini"},
      {"C:kvra.ini", "", "C:kvra.ini"},  // a drive prefix is part of the name
      {"bases\\", "bases\\", ""},
      {"\\", "\\", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DirectoryPart(c.name), c.directory);
    EXPECT_EQ(LastComponent(c.name), c.last);
  }
}

TEST(DosName, ComparesIgnoringAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"04_1999.KVB", "04_1999.kvb", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"[", "{", false},        // differ by 32, not letters
      {"\xC4", "\xE4", false},  // code page letters are not folded here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
  }
}

TEST(DosName, SpellsMissingNamesWithForwardSlashes) {
  TempDir dir;
  const std::string& t = dir.path();
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"", ""},
      {t + "\\C:\\BASES\\04_1999.kvb", t + "/C:/BASES/04_1999.kvb"},
      {t + "\\New\\", t + "/New/"},
      {t + "/mixed\\Seps/x", t + "/mixed/Seps/x"},
      {"no_such_directory_here\\File.TXT", "no_such_directory_here/File.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(c.name), c.path);
  }
}

TEST(DosName, FindsEachComponentIgnoringCaseFirstMatchInByteOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Data/Sub");
  WriteFile(dir / "Data/Sub/file.TXT", "x");
  WriteFile(dir / "Readme", "r");
  WriteFile(dir / "README", "R");
  std::filesystem::create_directories(dir / "Logs");
  std::filesystem::create_directories(dir / "logs");
  WriteFile(dir / "logs/a.txt", "a");
  const std::string t = dir.path() + "/";
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"data\\SUB\\FILE.txt", "Data/Sub/file.TXT"},
      {"DATA\\sub\\missing.txt", "Data/Sub/missing.txt"},  // a new name keeps its case
      {"Readme", "Readme"},                                // as written when it exists
      {"readme", "README"},                                // else the first in byte order
      {"rEaDmE\\x", "README/x"},                           // nothing below a file
      {"nodir\\FILE.txt", "nodir/FILE.txt"},
      // "Logs" comes first; a name is not searched for in the other "logs".
      {"LOGS\\A.TXT", "Logs/A.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(t + c.name), t + c.path);
  }
  // An upper-cased absolute path, as the configuration reader delivers BASEPATH.
  EXPECT_EQ(HostPath(Upper(dir.path()) + "\\DATA\\SUB\\FILE.TXT"), t + "Data/Sub/file.TXT");
}

TEST(DosName, ReadsADirectoryOnceForManyNamesAndFollowsItsOwnChanges) {
  TempDir dir;
  std::filesystem::create_directories(dir / "many");
  char name[32];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "many/f%03d.kvb", i);
    WriteFile(dir / name, "x");
  }
  AgeEntry(dir / "many");
  AgeEntry(dir.path());
  ForgetDirectoryCache();
  const std::string t = dir.path() + "/";
  std::size_t readsBefore = detail::ListingReads();
  char actual[32];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "MANY\\F%03d.KVB", i);
    std::snprintf(actual, sizeof actual, "many/f%03d.kvb", i);
    ASSERT_EQ(HostPath(t + name), t + actual);
  }
  EXPECT_EQ(detail::ListingReads() - readsBefore, 2u);  // the directory and "many"

  ASSERT_EQ(RenameFile(t + "MANY\\F000.KVB", t + "MANY\\G000.KVB"), 0);
  TextWriter writer;
  ASSERT_EQ(writer.Create(t + "MANY\\New.txt"), 0);
  ASSERT_EQ(writer.Close(), 0);
  ASSERT_EQ(RemoveFile(t + "many\\F001.KVB"), 0);
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"MANY\\g000.kvb", "many/G000.KVB"},
      {"MANY\\f000.kvb", "many/f000.kvb"},  // gone: stays as written
      {"many\\NEW.TXT", "many/New.txt"},
      {"many\\F001.kvb", "many/F001.kvb"},  // gone
      {"many\\F002.kvb", "many/f002.kvb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(t + c.name), t + c.path);
  }
  EXPECT_EQ(detail::ListingReads() - readsBefore, 2u);
}

TEST(DosName, RenamesInAFreshDirectoryDoNotRereadItForEveryName) {
  // As a renamer run right after the files were written: each target is looked up, then
  // the file renamed.
  TempDir dir;
  char from[32];
  char to[32];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(from, sizeof from, "%02d_2001.kvb", i);
    WriteFile(dir / from, "x");
  }
  std::size_t readsBefore = detail::ListingReads();
  for (int i = 0; i < 100; ++i) {
    std::snprintf(from, sizeof from, "%02d_2001.kvb", i);
    std::snprintf(to, sizeof to, "2001_%02d.KVB", i);
    std::uint8_t attributes = 0;
    ASSERT_EQ(GetAttributes(dir / to, attributes), 2);
    ASSERT_EQ(RenameFile(dir / from, dir / to), 0);
  }
  EXPECT_LE(detail::ListingReads() - readsBefore, 3u);
  EXPECT_EQ(fixture::Names(dir.path()).size(), 100u);
}

TEST(DosName, SeesChangesMadeBehindItsBack) {
  enum class Directory {
    Aged,       // changed long ago: a change gives it a new time stamp
    Fresh,      // changed just now
    SameStamp,  // changed just now, and the change leaves its stamp as it was (a coarse clock)
  };
  for (Directory kind : {Directory::Aged, Directory::Fresh, Directory::SameStamp}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    const std::string d = dir / "d";
    std::filesystem::create_directories(d);
    WriteFile(dir / "d/a.txt", "a");
    if (kind == Directory::Aged) AgeEntry(d);
    const auto stamp = std::filesystem::last_write_time(d);
    auto behindOurBack = [&](auto change) {
      change();
      if (kind == Directory::SameStamp) std::filesystem::last_write_time(d, stamp);
    };
    const std::string t = dir.path() + "/";
    ASSERT_EQ(HostPath(t + "d\\A.TXT"), t + "d/a.txt");

    behindOurBack([&] { WriteFile(dir / "d/Late.txt", "late"); });
    EXPECT_EQ(HostPath(t + "d\\LATE.TXT"), t + "d/Late.txt");
    behindOurBack([&] { std::filesystem::rename(dir / "d/a.txt", dir / "d/B.txt"); });
    EXPECT_EQ(HostPath(t + "d\\b.TXT"), t + "d/B.txt");
    EXPECT_EQ(HostPath(t + "d\\A.TXT"), t + "d/A.TXT");

    // A change of our own right after one behind our back must not hide the latter. The
    // renamed file is found as written, so nothing of ours reads the directory before.
    if (kind == Directory::Aged) AgeEntry(d);
    ASSERT_EQ(HostPath(t + "d\\LATE.TXT"), t + "d/Late.txt");
    behindOurBack([&] { WriteFile(dir / "d/Later.txt", "later"); });
    ASSERT_EQ(RenameFile(t + "d/Late.txt", t + "Moved.txt"), 0);
    EXPECT_EQ(HostPath(t + "d\\LATER.TXT"), t + "d/Later.txt");
    EXPECT_EQ(HostPath(t + "d\\LATE.TXT"), t + "d/LATE.TXT");
  }
}

}  // namespace
}  // namespace platform
