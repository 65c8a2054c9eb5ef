/*
 * Checks wildcard matching by itself, then whole searches over temporary directories filled for
 * each test. Most searches go through one helper, which runs FindFirst and then FindNext to the
 * end and writes the result as one string, so that order, names, attributes and errors are
 * compared at once. Results are plain DOS numbers: 0 for an entry, 18 for no more files, 3 for a
 * path not found. The last tests work with relative names and therefore change the current
 * directory of the process.
 */
#include "platform/directory_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

TEST(MatchesPattern, StarIsAnyRunQuestionMarkOneCharacterCaseIgnored) {
  // "a*b*c" against "abcbc" needs a star to give way: stopping at the first "c" would leave "bc"
  // over, so the second star has to take "cb". Brackets are ordinary characters, and "[" and "{"
  // lie 32 apart just as "A" and "a" do, so the last row catches a case folding that is not
  // limited to letters.
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.kvb", "04_1999.kvb", true},
      {"*.kvb", "04_1999.KVB", true},
      {"*.KVB", "04_1999.kvb", true},
      {"*.kvb", ".kvb", true},  // "*" may stand for nothing
      {"*.kvb", "04_1999.kvx", false},
      {"*.kvb", "04_1999.kvb.bak", false},
      {"*.kvb", "kvb", false},
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"", "", true},
      {"", "x", false},
      {"x", "", false},
      {"??_????.kvb", "04_1999.kvb", true},
      {"??_????.kvb", "4_1999.kvb", false},
      {"?", "", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"*b", "bbbb", true},
      {"**", "x", true},
      {"04_1999.kvb", "04_1999.KVB", true},
      {"[a].kvb", "[A].KVB", true},
      {"[a].kvb", "{a}.kvb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
  }
}

// Every entry a search for pattern gives, as "name" or "name:attributes" when they are not
// those of a plain file; a failure shows as "<N>".
std::string Found(const std::string& pattern, std::uint8_t wanted) {
  DirectorySearch search;
  int result = search.FindFirst(pattern, wanted);
  std::string found;
  while (result == 0) {
    const SearchEntry& entry = search.Entry();
    found += entry.name;
    if (entry.attributes != AttrArchive) found.append(":").append(std::to_string(entry.attributes));
    found += " ";
    result = search.FindNext();
  }
  // 18 is how every search ends, so it leaves no mark; another number shows, as "<3>" does for a
  // missing directory.
  if (result != 18) found.append("<").append(std::to_string(result)).append(">");
  // Asking again after the end, or after a failed start, must go on giving 18.
  EXPECT_EQ(search.FindNext(), 18);
  return found;
}

TEST(DirectorySearch, GivesMatchesInByteOrderFilteredByAttribute) {
  TempDir dir;
  // The names start with characters from different stretches of ASCII: "." (46), capitals (65 on),
  // "_" (95), small letters (97 on). Byte order thus differs from an order that ignores case,
  // which would put "b.kvb" before "Z.kvb".
  for (const char* name : {"b.kvb", "A.KVB", "c.KVB", "Z.kvb", "_x.kvb", "a.txt", ".h.kvb"}) {
    WriteFile(dir / name, "x");
  }
  std::filesystem::create_directory(dir / "d.kvb");
  std::filesystem::create_directory(dir / ".hd.kvb");
  // A link counts as what it leads to, so this one is listed as a file; the dangling one and the
  // FIFO have no DOS kind and appear in no result.
  std::filesystem::create_symlink("b.kvb", dir / "link.kvb");
  std::filesystem::create_symlink("missing", dir / "dangling.kvb");
  ASSERT_EQ(mkfifo((dir / "fifo.kvb").c_str(), 0644), 0);
  const std::string t = dir.path() + "\\";
  // The attributes are sums: 34 is hidden 2 plus archive 32, 18 is hidden 2 plus directory 16.
  // Hidden entries and directories come only when wanted names them, and always in addition to the
  // plain files; asking for read-only or archive changes nothing. A pattern that matches nothing
  // ends normally, while a directory part that is missing or is a file gives 3.
  struct Case {
    std::string pattern;
    std::uint8_t wanted;
    const char* found;
  } cases[] = {
      {t + "*.kvb", 0, "A.KVB Z.kvb _x.kvb b.kvb c.KVB link.kvb "},
      {t + "*.KVB", AttrReadOnly | AttrArchive, "A.KVB Z.kvb _x.kvb b.kvb c.KVB link.kvb "},
      {t + "*.kvb", AttrHidden, ".h.kvb:34 A.KVB Z.kvb _x.kvb b.kvb c.KVB link.kvb "},
      {t + "*.kvb", AttrDirectory, "A.KVB Z.kvb _x.kvb b.kvb c.KVB d.kvb:16 link.kvb "},
      {t + "*.kvb", AttrHidden | AttrDirectory,
       ".h.kvb:34 .hd.kvb:18 A.KVB Z.kvb _x.kvb b.kvb c.KVB d.kvb:16 link.kvb "},
      {t + "?.kvb", 0, "A.KVB Z.kvb b.kvb c.KVB "},
      {t + "a*", 0, "A.KVB a.txt "},
      {t + "B.KVB", 0, "b.kvb "},
      {t + "*", AttrDirectory, "A.KVB Z.kvb _x.kvb a.txt b.kvb c.KVB d.kvb:16 link.kvb "},
      {t + "*.none", 0, ""},
      {t + "d.kvb", 0, ""},  // a directory, not asked for
      {t + "nodir\\*.kvb", 0, "<3>"},
      {t + "a.txt\\*.kvb", 0, "<3>"},  // the directory part is a file
      {fixture::Upper(dir.path()) + "/*.TXT", 0, "a.txt "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " wanted " + std::to_string(c.wanted));
    EXPECT_EQ(Found(c.pattern, c.wanted), c.found);
  }
}

TEST(DirectorySearch, ANameWithoutWildcardsGivesTheOneEntryItResolvesTo) {
  TempDir dir;
  for (const char* name : {"04_1999.KVB", "04_1999.kvb", "05_1999.kvb", "fifo"}) {
    // The FIFO is made below by mkfifo, which would fail if a file of that name were there.
    if (std::string_view(name) != "fifo") WriteFile(dir / name, "x");
  }
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const std::string t = dir.path() + "\\";
  // "04_1999.Kvb" exists in neither spelling, and "K" (75) sorts before "k" (107), so the capital
  // one is taken. A missing name in a directory that exists is just an empty result; only a
  // missing directory gives 3.
  struct Case {
    std::string pattern;
    const char* found;
  } cases[] = {
      {t + "04_1999.kvb", "04_1999.kvb "},  // exact case, never its twin as well
      {t + "04_1999.KVB", "04_1999.KVB "},
      {t + "04_1999.Kvb", "04_1999.KVB "},  // no exact one: the first in byte order
      {t + "05_1999.KVB", "05_1999.kvb "},
      {t + "06_1999.kvb", ""},
      {t + "fifo", ""},
      {t + "nodir\\04_1999.kvb", "<3>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Found(c.pattern, 0), c.found);
  }
}

TEST(DirectorySearch, ReadsTheDirectoryOnceWhenItStarts) {
  TempDir dir;
  WriteFile(dir / "b.kvb", "x");
  WriteFile(dir / "d.kvb", "x");
  DirectorySearch search;
  ASSERT_EQ(search.FindFirst(dir / "*.kvb", 0), 0);
  EXPECT_EQ(search.Entry().name, "b.kvb");
  WriteFile(dir / "a.kvb", "x");
  WriteFile(dir / "c.kvb", "x");
  // The search still gives "d.kvb" after this, and neither of the files added: a caller can be
  // handed a name that is no longer there when it comes to open it.
  ASSERT_EQ(RenameFile(dir / "d.kvb", dir / "e.kvb"), 0);
  ASSERT_EQ(search.FindNext(), 0);
  EXPECT_EQ(search.Entry().name, "d.kvb");
  EXPECT_EQ(search.FindNext(), 18);
  EXPECT_EQ(search.FindNext(), 18);
}

TEST(DirectorySearch, TellsReadOnlyEntries) {
  // The read-only mark comes from asking whether this user may write, which root may despite the
  // mode bits.
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  TempDir dir;
  WriteFile(dir / "locked.kvb", "l");
  std::filesystem::permissions(dir / "locked.kvb", std::filesystem::perms::owner_read);
  // 33 is archive 32 plus read-only 1. The entry is given although wanted is 0: being read-only
  // does not hide a file.
  EXPECT_EQ(Found(dir / "*.kvb", 0), "locked.kvb:33 ");
}

// Names without a directory part are taken in the current directory.
class InCurrentDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the temporary directory by the
  // time dir_ goes.
  void TearDown() override { std::filesystem::current_path(previous_); }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(InCurrentDirectory, SearchesAndResolvesRelativeNames) {
  WriteFile(dir_ / "b.kvb", "x");
  WriteFile(dir_ / "A.KVB", "x");
  std::filesystem::create_directories(dir_ / "Bases/Old");
  WriteFile(dir_ / "Bases/Old/05_2001.kvb", "x");
  EXPECT_EQ(Found("*.kvb", 0), "A.KVB b.kvb ");
  EXPECT_EQ(Found("BASES\\OLD\\*.KVB", 0), "05_2001.kvb ");
  // "Old" does not match "*.kvb", and the file inside it is not found either: a search does not go
  // down into subdirectories.
  EXPECT_EQ(Found("bases\\*.kvb", AttrDirectory), "");
  EXPECT_EQ(Found("bases\\*", AttrDirectory), "Old:16 ");
  EXPECT_EQ(HostPath("a.kvb"), "A.KVB");
  EXPECT_EQ(HostPath("BASES\\old\\05_2001.KVB"), "Bases/Old/05_2001.kvb");
  // Only the component that was looked up changes its spelling; the leading "." and the closing
  // separator stay, the latter turned into "/".
  EXPECT_EQ(HostPath(".\\bases\\"), "./Bases/");
}

}  // namespace
}  // namespace platform
