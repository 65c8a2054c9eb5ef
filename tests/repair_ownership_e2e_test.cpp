// The repair (/F) removes or replaces only what it can prove is its own: a base named by its
// own backup name, links, names cut to the text's 255 characters, records appended while the
// copy takes the base's place, file systems without links, and what a kill leaves once msh
// has renamed the base.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";
const std::string Original = Session + NullLine;
const std::string Repaired = Session + RepairedNullLine;
// What the test build appends at a step of the replace (see vettrix_with_stops.cpp).
const std::string LateRecord = "XYZ late.zip \"Came late\" 1 2:345/6 2:345/6\r\n";
// A late record with empty quotes shows whether a record carried over was also repaired or merely
// copied.
const std::string LateEmpty = "XYZ empty.zip \"\" 2 2:345/6 2:345/6\r\n";
const std::string LateEmptyRepaired = "XYZ empty.zip \"No Desc\" 2 2:345/6 2:345/6\r\n";

// Each test owns a directory with a kvra.ini and the base directory it names. At and Listing look
// in "bases", so a test that passes another basePath builds its paths itself.
struct Bases {
  TempDir dir;
  explicit Bases(const std::string& basePath = "bases") {
    WriteFile(dir / "kvra.ini", "BASEPATH " + basePath + "\r\n");
    std::filesystem::create_directories(dir / basePath);
  }
  std::string At(const std::string& name) const { return dir / ("bases/" + name); }
  e2e::RunResult Run(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {}) const {
    // The environment carries the orders for the test build: KV_STOP_AT names a step and what
    // happens there, KV_REFUSE the operations that fail. Without any, the ordinary program runs.
    e2e::RunOptions options{.workingDirectory = dir.path(), .environment = environment};
    return e2e::Run(environment.empty() ? e2e::VettrixPath() : e2e::VettrixWithStopsPath(), args,
                    options);
  }
  std::vector<std::string> Listing() const { return e2e::ListDirectory(dir / "bases"); }
};

// A screen with fewer rows than asked for is returned whole, since end() - count would otherwise
// point before its beginning.
std::vector<std::string> LastLines(const e2e::RunResult& run, std::size_t count) {
  const std::vector<std::string> screen = e2e::ScreenLines(run.output);
  if (screen.size() < count) return screen;
  return std::vector<std::string>(screen.end() - static_cast<std::ptrdiff_t>(count), screen.end());
}

bool Shows(const e2e::RunResult& run, const std::string& line) {
  for (const std::string& row : e2e::ScreenLines(run.output)) {
    if (row == line) return true;
  }
  return false;
}

// The last totals line shown, without the blanks that pad it.
std::string Totals(const e2e::RunResult& run) {
  std::string totals;
  for (const std::string& row : e2e::ScreenLines(run.output)) {
    // rfind with position 0 tests only the start of the row. Later rows overwrite earlier ones, so
    // the last totals remain; without any the result is empty.
    if (row.rfind(" Lines : ", 0) == 0) totals = row.substr(0, row.find_last_not_of(' ') + 1);
  }
  return totals;
}

TEST(RepairOwnership, ABaseNamedByItsOwnBackupNameIsNotRepaired) {
  Bases bases;
  WriteFile(bases.At("04_1999.kvb"), Original);
  ASSERT_EQ(bases.Run({"/A", "/F"}).exitCode, 0);
  ASSERT_EQ(ReadFile(bases.At("04_1999.kvx")), Original);
  // The .kvx, the only copy of the base as it was, named as a base and repaired: its backup
  // name is its own name.
  for (const char* named : {"bases/04_1999.kvx", "bases/04_1999.KVX"}) {
    SCOPED_TRACE(named);
    auto run = bases.Run({named, "/F"});
    // Going on would put the repaired copy in the place of the single file that still holds the
    // original content. The message gives the name as typed but the backup name in lower case, so
    // the .KVX spelling is also found to be its own backup.
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_EQ(LastLines(run, 2), (std::vector<std::string>{
                                     std::string("Can't repair base file ") + named +
                                         ": its backup name bases/04_1999.kvx is its own",
                                     std::string("Base file ") + named + " was left as it was."}));
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvx")), Original);
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
}

TEST(RepairOwnership, ALinkedBaseIsReadThroughButNeverReplaced) {
  SKIP_ON_WINDOWS("the links are made by POSIX calls");
  {
    // A link to its own backup name: the backup is the only file, and stays.
    Bases bases;
    WriteFile(bases.At("04_1999.kvx"), Original);
    // The target is relative to the link's own directory, so it leads to bases/04_1999.kvx.
    ASSERT_EQ(symlink("04_1999.kvx", bases.At("04_1999.kvb").c_str()), 0);
    auto check = bases.Run({"/A"});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Both names lead to one file, but through a symbolic link, not as the hard link an
    // interrupted repair leaves. Reporting it as a leftover would invite the removal of the link's
    // target, the only file with the data.
    EXPECT_EQ(check.output.find("second name"), std::string::npos) << check.output;
    auto repair = bases.Run({"/A", "/F"});
    EXPECT_EQ(repair.exitCode, 5) << repair.output;
    EXPECT_EQ(LastLines(repair, 2),
              (std::vector<std::string>{"Can't repair base file BASES\\04_1999.kvb: it is a "
                                        "symbolic link, which the repair would replace",
                                        "Base file BASES\\04_1999.kvb was left as it was."}));
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvx")), Original);
    // read_symlink gives the text of the link itself, so this fails if a regular file has taken
    // its place.
    EXPECT_EQ(std::filesystem::read_symlink(bases.At("04_1999.kvb")), "04_1999.kvx");
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
  {
    // A link to a file elsewhere: a check reads it, a repair leaves it.
    Bases bases;
    WriteFile(bases.dir / "elsewhere.kvb", Original);
    ASSERT_EQ(symlink("../elsewhere.kvb", bases.At("04_1999.kvb").c_str()), 0);
    auto check = bases.Run({"/A"});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The session header and the record make 2 lines; the record's empty description is the 1
    // error.
    EXPECT_EQ(Totals(check), " Lines : 2      Sessions : 1      Files : 1      Errors : 1")
        << check.output;
    auto repair = bases.Run({"/A", "/F"});
    EXPECT_EQ(repair.exitCode, 5) << repair.output;
    EXPECT_EQ(ReadFile(bases.dir / "elsewhere.kvb"), Original);
    EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
  }
  {
    // A second hard link: the repair would leave the informer writing to the old content.
    Bases bases;
    WriteFile(bases.At("04_1999.kvb"), Original);
    // The second name lies outside the base directory. A rename changes what one name points to,
    // so informer.kvb would go on naming the old content. A second name that is the base's own
    // backup name is instead cleared away, as ALeftoverIsNamedAsItStandsOnDisk shows.
    ASSERT_EQ(link(bases.At("04_1999.kvb").c_str(), (bases.dir / "informer.kvb").c_str()), 0);
    auto repair = bases.Run({"/A", "/F"});
    EXPECT_EQ(repair.exitCode, 5) << repair.output;
    EXPECT_EQ(LastLines(repair, 2)[0],
              "Can't repair base file BASES\\04_1999.kvb: it has 2 names (hard links), and the "
              "repair would give only this one its new content");
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Original);
    EXPECT_EQ(ReadFile(bases.dir / "informer.kvb"), Original);
    EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
  }
}

TEST(RepairOwnership, ANameCutToTheTextIsNeverRepairedByAndNothingOfItsNameRemoved) {
  SKIP_ON_WINDOWS("a path this long is past what the Windows calls under test take");
  // BASEPATH of 245 characters with its backslash: "04_1999.kvb" after it is cut to
  // "04_1999.kv", the name of another file.
  std::string basePath = "b";
  while (basePath.size() + 1 < 245) basePath += basePath.size() % 100 == 99 ? '/' : 'b';
  // The loop puts slashes at positions 99 and 199, giving components of 99, 99 and 44 characters,
  // short enough for common file systems. With 11 characters for 04_1999.kvb the whole name would
  // have 256, one more than the text holds, so the final b is lost.
  ASSERT_EQ(basePath.size() + 1, 245u);
  Bases bases(basePath);
  const std::string directory = bases.dir / basePath;
  WriteFile(directory + "/04_1999.kvb", Original);
  // This file really bears the cut name. A repair that relied on the name would rename or remove
  // it in place of the base.
  WriteFile(directory + "/04_1999.kv", "not a base\r\n");
  auto run = bases.Run({"/A", "/F"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  const std::vector<std::string> last = LastLines(run, 1);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].rfind("Runtime error 3 renaming ", 0), 0u) << last[0];
  EXPECT_TRUE(last[0].ends_with("\\04_1999.kv")) << last[0];
  EXPECT_EQ(ReadFile(directory + "/04_1999.kvb"), Original);
  EXPECT_EQ(ReadFile(directory + "/04_1999.kv"), "not a base\r\n");
  EXPECT_EQ(e2e::ListDirectory(directory), (std::vector<std::string>{"04_1999.kv", "04_1999.kvb"}));
}

TEST(RepairOwnership, RecordsAppendedDuringTheReplaceAreCarriedIntoTheNewBase) {
  SKIP_ON_WINDOWS("the test build's steps are the Linux program's");
  for (const char* refused : {"", "links"}) {
    SCOPED_TRACE(std::string("refused: ") + refused);
    Bases bases;
    WriteFile(bases.At("04_1999.kvb"), Original);
    // An append at the step "checked" does not call the repair off, so the record has to be
    // carried over. With an empty KV_REFUSE nothing is refused; with "links" the replace must get
    // by without hard links and reach the same result.
    auto run = bases.Run({"/A", "/F"},
                         {"KV_STOP_AT=checked:APPEND-EMPTY", std::string("KV_REFUSE=") + refused});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(LastLines(run, 1)[0], "Base check complete.");
    // Repaired, though not counted in this run's totals.
    EXPECT_EQ(Totals(run), " Lines : 2      Sessions : 1      Files : 1      Errors : 0")
        << run.output;
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired + LateEmptyRepaired);
    // The old base becomes the backup, so the late record stays there exactly as it was written,
    // with its empty quotes.
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvx")), Original + LateEmpty);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
}

TEST(RepairOwnership, RecordsAppendedToBothTheOldAndTheNewBaseAreKeptInTheBackup) {
  SKIP_ON_WINDOWS("the test build's steps are the Linux program's");
  for (const char* refused : {"", "links"}) {
    SCOPED_TRACE(std::string("refused: ") + refused);
    Bases bases;
    WriteFile(bases.At("04_1999.kvb"), Original);
    // Two orders in one list: the first adds a record to the old base, the second adds one to the
    // new base after the replace.
    auto run = bases.Run({"/A", "/F"}, {"KV_STOP_AT=checked:APPEND-EMPTY,replaced:APPEND",
                                        std::string("KV_REFUSE=") + refused});
    EXPECT_EQ(run.exitCode, 33) << run.output;
    // The offset is the length of the content that was repaired, 33 + 40 = 73 bytes; what follows
    // it in the .kvx is missing from the base.
    EXPECT_EQ(LastLines(run, 1)[0], "The records after byte " + std::to_string(Original.size()) +
                                        " of BASES\\04_1999.kvx were appended during the "
                                        "replace and are there only");
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired + LateRecord);
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvx")), Original + LateEmpty);
  }
}

TEST(RepairOwnership, AFileSystemWithoutLinksOrNoReplaceRenamesIsRepairedInsideTheLock) {
  SKIP_ON_WINDOWS("the test build's refusals are the Linux program's");
  // A change of owner, group or mode refused where the copy has them already is no refusal
  // (a new file is made with mode 0600, and by this run's user).
  for (const char* refused : {"links,rename", "owner", "mode", "links,rename,owner,mode"}) {
    SCOPED_TRACE(refused);
    Bases bases;
    WriteFile(bases.At("04_1999.kvb"), Original);
    ASSERT_EQ(chmod(bases.At("04_1999.kvb").c_str(), 0600), 0);
    // The last pass refuses all four at once, so the ways round each refusal must also work
    // together.
    auto run = bases.Run({"/A", "/F"}, {std::string("KV_REFUSE=") + refused});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired);
    EXPECT_EQ(ReadFile(bases.At("04_1999.kvx")), Original);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
}

// Mounts a FAT image by FUSE (fusefat), a file system that keeps no hard links and knows no
// RENAME_NOREPLACE, where it can: root, /dev/fuse, fusefat and mkfs.vfat.
class FatMount {
 public:
  // Checks what it needs in order and stops at the first thing missing. Afterwards either mounted_
  // is true or why_ says what was lacking, which the test gives as its reason to skip.
  explicit FatMount(const std::string& where) : where_(where) {
    if (geteuid() != 0) {
      why_ = "mounting needs root";
    } else if (!Exists("/dev/fuse")) {
      why_ = "no /dev/fuse";
    } else if (std::system("command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null") !=
               0) {
      why_ = "fusefat or mkfs.vfat (Debian fusefat, dosfstools) is not installed";
    } else {
      std::filesystem::create_directories(where_ + "/mnt");
      const std::string image = where_ + "/fat.img";
      // The image lies beside mnt, not in it, since the mount would hide it. The steps are joined
      // by && so a failed one stops the rest, and the quotes keep a path with blanks in one piece.
      const std::string make = "truncate -s 8M '" + image + "' && mkfs.vfat '" + image +
                               "' >/dev/null && fusefat -o rw+ '" + image + "' '" + where_ +
                               "/mnt' >/dev/null 2>&1";
      if (std::system(make.c_str()) == 0) {
        mounted_ = true;
      } else {
        why_ = "fusefat could not mount a FAT image here";
      }
    }
  }
  // Has to run before the directory around the mount is removed. The test declares the TempDir
  // first, so the mount is destroyed first.
  ~FatMount() {
    if (mounted_) {
      const std::string unmount = "fusermount -u '" + where_ + "/mnt' 2>/dev/null || umount '" +
                                  where_ + "/mnt' 2>/dev/null";
      if (std::system(unmount.c_str()) != 0) {
      }
    }
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string where_;
  std::string why_;
  bool mounted_ = false;
};

TEST(RepairOwnership, OnARealFileSystemWithoutLinksNothingIsLost) {
  SKIP_ON_WINDOWS("a FUSE mount is a Linux test's");
  TempDir scratch;
  FatMount fat(scratch.path());
  if (!fat.Mounted()) GTEST_SKIP() << fat.Why();
  const std::string root = scratch / "mnt";
  WriteFile(root + "/kvra.ini", "BASEPATH bases\r\n");
  std::filesystem::create_directory(root + "/bases");
  WriteFile(root + "/bases/04_1999.kvb", Original);
  // No KV_REFUSE is set: here the file system itself has no hard links to offer, so the ordinary
  // program is what gets tested.
  auto run = e2e::Run(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = root});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(root + "/bases/04_1999.kvb"), Repaired);
  EXPECT_EQ(ReadFile(root + "/bases/04_1999.kvx"), Original);
  // A second repair stops at the backup, which it never replaces.
  auto again = e2e::Run(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = root});
  EXPECT_EQ(again.exitCode, 5) << again.output;
  EXPECT_EQ(ReadFile(root + "/bases/04_1999.kvb"), Repaired);
  EXPECT_EQ(ReadFile(root + "/bases/04_1999.kvx"), Original);
}

TEST(RepairOwnership, ALeftoverIsNamedAsItStandsOnDisk) {
  SKIP_ON_WINDOWS("the second name is made by a POSIX call");
  Bases bases;
  WriteFile(bases.At("04_1999.kvb"), Original);
  // The upper-case .KVX is a second hard link to the base. A search for the exact name 04_1999.kvx
  // would miss it on a file system that tells case apart.
  ASSERT_EQ(link(bases.At("04_1999.kvb").c_str(), bases.At("04_1999.KVX").c_str()), 0);
  auto check = bases.Run({"/A"});
  EXPECT_TRUE(Shows(check,
                    "BASES\\04_1999.KVX, a second name of the base file itself, left by an "
                    "interrupted repair (vettrix /F removes it)"))
      << check.output;
  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(Shows(repair,
                    "Removed BASES\\04_1999.KVX, a second name of the base file itself, left by "
                    "an interrupted repair"))
      << repair.output;
  EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
}

TEST(RepairOwnership, WhatAKillLeftUnderANameThatMshChangedIsNamedAndClearedAway) {
  SKIP_ON_WINDOWS("SIGKILL reaches wine's loader, not the Windows program");
  Bases bases;
  WriteFile(bases.At("04_1999.kvb"), Original);
  // Killed here, the run leaves three names: the base, a .kvx that is a hard link to it, and the
  // hidden copy. SIGKILL is 9, so the exit code is 137.
  ASSERT_EQ(bases.Run({"/A", "/F"}, {"KV_STOP_AT=backup-flushed:KILL"}).exitCode, 128 + SIGKILL);
  std::string copy;
  for (const std::string& name : bases.Listing()) {
    // What follows the prefix is not fixed, so the copy is found by its beginning.
    if (name.rfind(".04_1999.kvb.vettrix-", 0) == 0) copy = name;
  }
  ASSERT_FALSE(copy.empty());
  auto renamed = e2e::Run(e2e::MshPath(), {"bases", "mm_yyyy", "yyyy_mm"},
                          {.workingDirectory = bases.dir.path()});
  ASSERT_EQ(renamed.exitCode, 0) << renamed.output;
  // msh renames the base alone, from 04_1999.kvb to 1999_04.kvb. Neither leftover now matches the
  // base's name, so the .kvx can be tied to it just by being the same file.
  ASSERT_EQ(bases.Listing(), (std::vector<std::string>{copy, "04_1999.kvx", "1999_04.kvb"}));

  auto check = bases.Run({"/A"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  const std::string copyLine = "BASES\\" + copy +
                               ", an unfinished repaired copy of a base file that is gone, left "
                               "by an interrupted repair";
  const std::string secondNameLine =
      "BASES\\04_1999.kvx, a second name of the base file itself, left by an interrupted repair";
  EXPECT_TRUE(Shows(check, copyLine + " (vettrix /F removes it)")) << check.output;
  EXPECT_TRUE(Shows(check, secondNameLine + " (vettrix /F removes it)")) << check.output;
  EXPECT_EQ(bases.Listing(), (std::vector<std::string>{copy, "04_1999.kvx", "1999_04.kvb"}));

  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  const std::vector<std::string> screen = e2e::ScreenLines(repair.output);
  ASSERT_GE(screen.size(), 7u) << repair.output;
  // The copy belongs to no base and goes before the first heading; the second name goes once its
  // base is being checked.
  EXPECT_EQ(screen[2], "Removed " + copyLine) << repair.output;
  EXPECT_EQ(screen[4], "Checking base : BASES\\1999_04.KVB");
  EXPECT_EQ(screen[6], "Removed " + secondNameLine);
  EXPECT_EQ(ReadFile(bases.At("1999_04.kvb")), Repaired);
  EXPECT_EQ(ReadFile(bases.At("1999_04.kvx")), Original);
  EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"1999_04.kvb", "1999_04.kvx"}));
}

}  // namespace
