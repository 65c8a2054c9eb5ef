#include "platform/dos_name.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/test_support.h"
#include "platform/testing.h"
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

TEST(DosName, ANameThatBeginsWithADotIsHidden) {
  struct Case {
    const char* name;
    bool hidden;
  } cases[] = {
      {".04_1999.kvb.vettrix-1", true},
      {"...", true},
      {".x", true},
      {".", false},
      {"..", false},
      {"", false},
      {"04_1999.kvb", false},
      {"x.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::IsHiddenName(c.name), c.hidden);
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

TEST(DosName, FindsEachComponentIgnoringCaseTheMatchesInByteOrder) {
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
      {"rEaDmE\\x", "rEaDmE/x"},                           // a file is no directory
      {"nodir\\FILE.txt", "nodir/FILE.txt"},
      // "Logs" comes first, but it holds no "a.txt": the other "logs" does.
      {"LOGS\\A.TXT", "logs/a.txt"},
      {"LOGS\\B.TXT", "Logs/B.TXT"},  // in neither: the first match, and the name as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(t + c.name), t + c.path);
  }
  // An upper-cased absolute path, as the configuration reader delivers BASEPATH.
  EXPECT_EQ(HostPath(Upper(dir.path()) + "\\DATA\\SUB\\FILE.TXT"), t + "Data/Sub/file.TXT");
}

TEST(DosName, AMatchThatDoesNotLeadToTheRestOfTheNameGivesWayToTheNext) {
  const struct {
    const char* label;
    std::vector<const char*> directories;
    std::vector<const char*> files;
    const char* name;
    const char* path;
    bool exists;
  } cases[] = {
      {"the first match holds other things",
       {"Fido/other", "fido/bases"},
       {},
       "FIDO\\BASES\\",
       "fido/bases/",
       true},
      {"both hold the directory: the first in byte order",
       {"Fido/Bases", "fido/bases"},
       {},
       "FIDO\\BASES\\",
       "Fido/Bases/",
       true},
      {"only the second holds the file",
       {"Fido/Bases", "fido/bases"},
       {"fido/bases/04_1999.kvb"},
       "FIDO\\BASES\\04_1999.KVB",
       "fido/bases/04_1999.kvb",
       true},
      {"a new name goes to the first directory that exists",
       {"Fido/Bases", "fido/bases"},
       {},
       "FIDO\\BASES\\new.kvb",
       "Fido/Bases/new.kvb",
       false},
      {"a file of the name is no directory",
       {"fido/bases"},
       {"FIDO"},
       "FIDO\\BASES",
       "fido/bases",
       true},
      {"three deep, the last match of the first",
       {"Ab/cd", "aB/cd/EF", "ab/cd/ef/gh"},
       {},
       "AB\\CD\\EF\\GH",
       "ab/cd/ef/gh",
       true},
      {"nowhere: as far as found, then as written",
       {"Fido/Bases", "fido/bases"},
       {},
       "FIDO\\BASES\\SUB\\x",
       "Fido/Bases/SUB/x",
       false},
      // A component that exists as written is taken as it is, so that no lookup searches the
      // directories above the part of a name that was looked up.
      {"as written, and a new name in it",
       {"fido/bases", "Fido/bases"},
       {"Fido/bases/x.kvb"},
       "fido\\bases\\x.kvb",
       "fido/bases/x.kvb",
       false},
      {"as written, while the directory below is in the other",
       {"fido/other", "Fido/bases"},
       {},
       "fido\\bases\\x.kvb",
       "fido/bases/x.kvb",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const char* d : c.directories) std::filesystem::create_directories(dir / d);
    for (const char* f : c.files) WriteFile(dir / f, "x");
    const std::string t = dir.path() + "/";
    const detail::Resolution found = detail::Resolve(t + c.name);
    EXPECT_EQ(found.path, t + c.path);
    EXPECT_EQ(found.exists, c.exists);
    EXPECT_FALSE(found.refused);
  }
}

TEST(DosName, ADirectoryReachedAgainIsNotSearchedAgain) {
  // "xx" has three matches at each step, and ".." leads back to the same directory: without
  // the record of dead ends the walk would try 3 to the 20th spellings.
  TempDir dir;
  for (const char* name : {"d/XX", "d/Xx", "d/xX"}) std::filesystem::create_directories(dir / name);
  std::string name = dir.path() + "/D";
  for (int i = 0; i < 20; ++i) name += "\\xx\\..";
  name += "\\MISSING\\file";
  const auto started = std::chrono::steady_clock::now();
  const detail::Resolution found = detail::Resolve(name);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(found.path.substr(dir.path().size(), 8), "/d/XX/..");
}

TEST(DosName, TheTypedSpellingOfADirectoryIsFoundFirst) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Fido/Bases");
  std::filesystem::create_directories(dir / "fido/bases");
  const std::string t = dir.path() + "/";
  const std::string shown = Upper(t) + "FIDO\\BASES\\";
  const TypedSpelling typed(shown, t + "fido\\bases\\");
  EXPECT_EQ(HostPath(typed.HostName(shown + "04_1999.kvb")), t + "fido/bases/04_1999.kvb");
  EXPECT_EQ(HostPath(typed.HostName(shown)), t + "fido/bases/");
  // Only a name that begins with the shown text exactly.
  EXPECT_EQ(HostPath(typed.HostName(t + "Fido\\BASES\\x")), t + "Fido/Bases/x");
  // A spelling that is not the same name is not kept.
  const TypedSpelling other(shown, t + "fido\\other\\");
  EXPECT_EQ(HostPath(other.HostName(shown)), t + "Fido/Bases/");
  // Without a spelling the first match in byte order is found.
  EXPECT_EQ(HostPath(TypedSpelling().HostName(shown)), t + "Fido/Bases/");
}

TEST(DosName, ALookupThatTheSystemRefusesIsToldApart) {
  TempDir dir;
  std::filesystem::create_directories(dir / "bases");
  WriteFile(dir / "bases/04_1999.KVB", "x");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const bool root = geteuid() == 0;
  if (root && chown((dir / "bases").c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give the directory to an ordinary user";
  }
  std::filesystem::permissions(
      dir / "bases", std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
  const std::string t = dir.path() + "/";
  // Root reads every directory: the lookups run as an ordinary user, in a child.
  const int outcome = fixture::RunInChild([&] {
    if (root && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0)) {
      return 2;
    }
    const detail::Resolution asWritten = detail::Resolve(t + "bases/04_1999.KVB");
    const detail::Resolution otherCase = detail::Resolve(t + "BASES/04_1999.kvb");
    const detail::Resolution missing = detail::Resolve(t + "bases/05_1999.kvb");
    const bool right = asWritten.exists && !asWritten.refused && !otherCase.exists &&
                       otherCase.refused && otherCase.path == t + "bases/04_1999.kvb" &&
                       !missing.exists && missing.refused;
    return right ? 0 : 1;
  });
  std::filesystem::permissions(dir / "bases", std::filesystem::perms::owner_all);
  if (outcome == 2) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(outcome, 0);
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
