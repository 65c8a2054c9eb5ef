// The repair run night after night (--unattended), as cron runs it: a base that the repair
// does not change keeps its bytes and its entry, a backup that the base still holds whole
// gives way to the new one, any other stops the run as before, a kill at any step leaves a
// whole base and a whole backup, and the run's last line says what was filled.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string Empty1 = "XYZ one.zip \"\" 1 2:345/6 2:345/6\r\n";
const std::string Filled1 = "XYZ one.zip \"No Desc\" 1 2:345/6 2:345/6\r\n";
const std::string Empty2 = "XYZ two.zip \"\" 2 2:345/6 2:345/6\r\n";
const std::string Filled2 = "XYZ two.zip \"No Desc\" 2 2:345/6 2:345/6\r\n";
const std::string Empty3 = "XYZ three.zip \"\" 3 2:345/6 2:345/6\r\n";
const std::string Filled3 = "XYZ three.zip \"No Desc\" 3 2:345/6 2:345/6\r\n";
const std::string Other = "XYZ other.zip \"Other\" 4 2:345/6 2:345/6\r\n";
const std::string Session2 = "------ 21-04-1999 10:15:00 XX04\r\n";

// What the host says of a file: which one it is and when its bytes last changed.
struct Entry {
  ino_t inode = 0;
  long long modifiedNs = -1;
  bool operator==(const Entry&) const = default;
};
Entry EntryOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The file's modification time set well in the past, so that a rewrite cannot keep it.
void AgeFile(const std::string& path) {
  const struct timespec times[2] = {{946'684'800, 0}, {946'684'800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Bases {
  TempDir dir;
  explicit Bases(const std::string& config = "BASEPATH bases\r\n") {
    WriteFile(dir / "kvra.ini", config);
    std::filesystem::create_directory(dir / "bases");
  }
  std::string Base(const std::string& name) const { return dir / ("bases/" + name); }
  void Put(const std::string& name, const std::string& bytes) const {
    WriteFile(Base(name), bytes);
    AgeFile(Base(name));
  }
  RunResult Run(const Lines& args, const std::string& stopAt = {}) const {
    e2e::RunOptions options{.workingDirectory = dir.path(),
                            .shellSetup = {"unset FIDOCONFIG", "ulimit -f 10000"}};
    if (!stopAt.empty()) options.environment.push_back("KV_STOP_AT=" + stopAt);
    return e2e::Run(stopAt.empty() ? e2e::VettrixPath() : e2e::VettrixWithStopsPath(), args,
                    options);
  }
  Lines Listing() const { return e2e::ListDirectory(dir / "bases"); }
};

std::string LastLine(const RunResult& run) {
  const Lines screen = e2e::ScreenLines(run.output);
  return screen.empty() ? std::string() : screen.back();
}

TEST(UnattendedRepair, TwoNightsEachBackupHoldsTheBaseAsItWasBeforeItsNight) {
  Bases bases;
  bases.Put("04_1999.kvb", Session + Empty1 + Other + Empty2);
  bases.Put("05_1999.kvb", Session + Other);
  bases.Put("06_1999.kvb", Session + Empty3);
  const Entry unchanged = EntryOf(bases.Base("05_1999.kvb"));

  const RunResult first = bases.Run({"/A", "/F", "--unattended"});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(LastLine(first), "3 empty descriptions filled in 2 base files");
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), Session + Filled1 + Other + Filled2);
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), Session + Empty1 + Other + Empty2);
  EXPECT_EQ(ReadFile(bases.Base("06_1999.kvx")), Session + Empty3);
  // The base without an empty description is the very file it was, and has no backup.
  EXPECT_EQ(ReadFile(bases.Base("05_1999.kvb")), Session + Other);
  EXPECT_EQ(EntryOf(bases.Base("05_1999.kvb")), unchanged);
  EXPECT_EQ(bases.Listing(),
            (Lines{"04_1999.kvb", "04_1999.kvx", "05_1999.kvb", "06_1999.kvb", "06_1999.kvx"}));

  // The informer appends through the day; 06 gets nothing new.
  const std::string before04 = ReadFile(bases.Base("04_1999.kvb")) + Session2 + Empty3;
  const std::string before05 = Session + Other + Session2 + Empty1;
  bases.Put("04_1999.kvb", before04);
  bases.Put("05_1999.kvb", before05);
  AgeFile(bases.Base("06_1999.kvb"));
  const Entry untouched = EntryOf(bases.Base("06_1999.kvb"));
  const Entry backupUntouched = EntryOf(bases.Base("06_1999.kvx"));

  const RunResult second = bases.Run({"/A", "/F", "--unattended"});
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(LastLine(second), "2 empty descriptions filled in 2 base files");
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")),
            Session + Filled1 + Other + Filled2 + Session2 + Filled3);
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), before04);
  EXPECT_EQ(ReadFile(bases.Base("05_1999.kvb")), Session + Other + Session2 + Filled1);
  EXPECT_EQ(ReadFile(bases.Base("05_1999.kvx")), before05);
  EXPECT_EQ(ReadFile(bases.Base("06_1999.kvb")), Session + Filled3);
  EXPECT_EQ(EntryOf(bases.Base("06_1999.kvb")), untouched);
  EXPECT_EQ(ReadFile(bases.Base("06_1999.kvx")), Session + Empty3);
  EXPECT_EQ(EntryOf(bases.Base("06_1999.kvx")), backupUntouched);
  EXPECT_EQ(bases.Listing(), (Lines{"04_1999.kvb", "04_1999.kvx", "05_1999.kvb", "05_1999.kvx",
                                    "06_1999.kvb", "06_1999.kvx"}));

  // A third night with nothing new changes nothing at all.
  const Entry base04 = EntryOf(bases.Base("04_1999.kvb"));
  const RunResult third = bases.Run({"/A", "/F", "--unattended", "--quiet"});
  EXPECT_EQ(third.exitCode, 0) << third.output;
  EXPECT_EQ(third.output, "");
  EXPECT_EQ(EntryOf(bases.Base("04_1999.kvb")), base04);
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), before04);
}

// Bases in which the repair would change no line, though it would rewrite some of them (line
// ends, a last line without its end): each stays the very file it was, without a backup.
TEST(UnattendedRepair, ABaseInWhichNoLineChangesKeepsItsBytesAndEntryAndGetsNoBackup) {
  const struct {
    const char* what;
    std::string config;
    std::string base;
  } cases[] = {
      {"no empty description", "BASEPATH bases\r\n", Session + Other},
      {"an empty NODESCINTIC", "BASEPATH bases\r\nNODESCINTIC \"\"\r\n", Session + Empty1},
      {"LF line ends, a last line without its end", "BASEPATH bases\r\n",
       "------ 20-04-1999 10:15:00 XX04\nXYZ a.zip \"A\" 1 2:345/6 2:345/6"},
      {"bytes after an end-of-file mark", "BASEPATH bases\r\n", Session + Other + "\x1a" + Empty1},
      {"a comment line's empty quotes", "BASEPATH bases\r\n", Session + ";a \"\" note\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases(c.config);
    bases.Put("04_1999.kvb", c.base);
    const Entry before = EntryOf(bases.Base("04_1999.kvb"));

    const RunResult run = bases.Run({"/A", "/F", "--unattended"});

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(LastLine(run), "No empty description filled");
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), c.base);
    EXPECT_EQ(EntryOf(bases.Base("04_1999.kvb")), before);
    EXPECT_EQ(bases.Listing(), Lines{"04_1999.kvb"});
  }
}

TEST(UnattendedRepair, ABackupThatTheBaseDoesNotHoldWholeStopsTheRunAsBeforeAndNothingChanges) {
  const std::string tail = "\x1a" + Empty2;
  const struct {
    const char* what;
    std::string backup;
    std::string base;
  } cases[] = {
      {"a line removed", Session + Other + Empty1, Session + Filled1 + Empty2},
      {"a description changed", Session + Other + Empty1,
       Session + "XYZ other.zip \"Changed\" 4 2:345/6 2:345/6\r\n" + Empty1},
      {"a filled description changed", Session + Filled1,
       Session + "XYZ one.zip \"Mine\" 1 2:345/6 2:345/6\r\n" + Empty2},
      {"a line changed elsewhere", Session + Empty1 + Other,
       Session + Filled1 + "XYZ other.zip \"Other\" 5 2:345/6 2:345/6\r\n" + Empty2},
      {"a line put before", Session + Empty1, Session2 + Session + Empty1},
      {"the tail after the mark changed", Session + "t" + tail,
       Session + "t\x1a" + Filled2 + Empty3},
      {"the base cut short", Session + Other + Empty1, Session + Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases;
    bases.Put("04_1999.kvb", c.base);
    bases.Put("04_1999.kvx", c.backup);
    const Entry base = EntryOf(bases.Base("04_1999.kvb"));
    const Entry backup = EntryOf(bases.Base("04_1999.kvx"));

    const RunResult run = bases.Run({"/A", "/F", "--unattended"});

    EXPECT_EQ(run.exitCode, 5) << run.output;
    const Lines screen = e2e::ScreenLines(run.output);
    ASSERT_GE(screen.size(), 3u) << run.output;
    EXPECT_EQ(screen[screen.size() - 3], "Runtime error 5 renaming BASES\\04_1999.kvb");
    EXPECT_EQ(screen[screen.size() - 2], "Base file BASES\\04_1999.kvb was left as it was.");
    EXPECT_EQ(screen.back(),
              "BASES\\04_1999.kvx holds the base file as it was before an earlier repair: move "
              "it away or delete it, then run the repair again.");
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), c.base);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), c.backup);
    EXPECT_EQ(EntryOf(bases.Base("04_1999.kvb")), base);
    EXPECT_EQ(EntryOf(bases.Base("04_1999.kvx")), backup);
    EXPECT_EQ(bases.Listing(), (Lines{"04_1999.kvb", "04_1999.kvx"}));
  }
}

// A backup whose end-of-file mark and the bytes after it the base kept as they were, and
// after which more came: the base holds it whole, and the night's backup replaces it.
TEST(UnattendedRepair, ABackupWhoseTailTheBaseKeptWholeIsReplaced) {
  const std::string tail = "\x1a" + Empty2;
  Bases bases;
  // Only the first empty quotes of a line are filled: the second ones are the next night's.
  const std::string before = Session + "t \"N\" \"\"" + tail + Empty3;
  bases.Put("04_1999.kvb", before);
  bases.Put("04_1999.kvx", Session + "t \"\" \"\"" + tail);

  const RunResult run = bases.Run({"/A", "/F", "--unattended"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(LastLine(run), "1 empty description filled in 1 base file");
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), before);
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), Session + "t \"N\" \"No Desc\"" + tail + Empty3);
  EXPECT_EQ(bases.Listing(), (Lines{"04_1999.kvb", "04_1999.kvx"}));
}

TEST(UnattendedRepair, AKillAtEachStepOfTheBackupsReplacementLeavesAWholeBaseAndAWholeBackup) {
  SKIP_ON_WINDOWS("the repair's steps are stopped in its Linux build alone");
  const std::string earlier = Session + Empty1;
  const std::string base = Session + Filled1 + Session2 + Empty2;
  const std::string repaired = Session + Filled1 + Session2 + Filled2;
  for (const char* step : {"backup-made", "backup-flushed", "copy-written", "checked",
                           "backup-replaced", "replaced"}) {
    SCOPED_TRACE(step);
    Bases bases;
    bases.Put("04_1999.kvb", base);
    bases.Put("04_1999.kvx", earlier);

    const RunResult killed = bases.Run({"/A", "/F", "--unattended"}, std::string(step) + ":KILL");

    EXPECT_EQ(killed.exitCode, 137) << killed.output;
    const std::string baseLeft = ReadFile(bases.Base("04_1999.kvb"));
    const std::string backupLeft = ReadFile(bases.Base("04_1999.kvx"));
    if (baseLeft == repaired) {
      EXPECT_EQ(backupLeft, base);
    } else {
      EXPECT_EQ(baseLeft, base);
      EXPECT_TRUE(backupLeft == earlier || backupLeft == base) << backupLeft;
    }

    // The next night clears away what the kill left and ends where an unbroken night ends.
    const RunResult next = bases.Run({"/A", "/F", "--unattended"});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), base);
    EXPECT_EQ(bases.Listing(), (Lines{"04_1999.kvb", "04_1999.kvx"}));
  }
}

// What a kill left under a new backup's own name: a second name of the base or of its backup
// goes, anything else is named and left alone.
TEST(UnattendedRepair, ANewBackupLeftByAKillIsRemovedOnlyWhereItIsASecondName) {
  SKIP_ON_WINDOWS("the leftovers are made with POSIX links");
  const std::string left = ".04_1999.kvb.vettrix-backup-a1b2c3";
  const struct {
    const char* what;
    const char* linkedTo;  // null: a file of its own, with the base's bytes
    std::string line;
    bool removed;
  } cases[] = {
      {"a second name of the base", "04_1999.kvb",
       "Removed BASES\\" + left +
           ", a second name of the base file itself, left by an "
           "interrupted repair",
       true},
      {"a second name of the backup", "04_1999.kvx",
       "Removed BASES\\" + left +
           ", a second name of the base file's backup, left by an "
           "interrupted repair",
       true},
      {"a file of its own", nullptr,
       "BASES\\" + left +
           ", an unfinished backup that names neither the base file nor its "
           "backup, was left alone",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases;
    bases.Put("04_1999.kvb", Session + Other);
    bases.Put("04_1999.kvx", Session + Other);
    if (c.linkedTo != nullptr) {
      ASSERT_EQ(link(bases.Base(c.linkedTo).c_str(), bases.Base(left).c_str()), 0);
    } else {
      WriteFile(bases.Base(left), Session + Other);
    }

    const RunResult run = bases.Run({"/A", "/F", "--unattended"});

    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Lines screen = e2e::ScreenLines(run.output);
    ASSERT_GE(screen.size(), 6u) << run.output;
    EXPECT_EQ(screen[5], c.line) << run.output;
    EXPECT_EQ(e2e::Exists(bases.Base(left)), !c.removed);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), Session + Other);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), Session + Other);
  }
}

TEST(UnattendedRepair, UnderQuietTheLastLineTellsWhatWasFilledAndANightWithoutChangeIsSilent) {
  Bases bases;
  bases.Put("04_1999.kvb", Session + Empty1);
  bases.Put("05_1999.kvb", Session + Other);

  const RunResult filled = bases.Run({"/A", "/F", "--unattended", "--quiet", "--strict"});
  EXPECT_EQ(filled.exitCode, 0) << filled.output;
  EXPECT_EQ(filled.output, "\n1 empty description filled in 1 base file\n");

  const RunResult nothing = bases.Run({"/A", "/F", "--unattended", "--quiet"});
  EXPECT_EQ(nothing.exitCode, 0) << nothing.output;
  EXPECT_EQ(nothing.output, "");

  // With a fault, the line on the faults comes first, then the one on what was filled.
  bases.Put("05_1999.kvb", Session + Other + "XYZ bad.zip \"Bad\" x 2:345/6 2:345/6\r\n" + Empty2);
  const RunResult faults = bases.Run({"/A", "/F", "--unattended", "--quiet"});
  EXPECT_EQ(faults.exitCode, 0) << faults.output;
  const Lines screen = e2e::ScreenLines(faults.output);
  ASSERT_GE(screen.size(), 3u) << faults.output;
  EXPECT_EQ(screen[screen.size() - 2], "1 fault in 1 of 2 base files; see vettrix.log");
  EXPECT_EQ(screen.back(), "1 empty description filled in 1 base file");

  // Without --unattended a quiet repair says nothing of its fills, as before.
  bases.Put("04_1999.kvb", Session + Empty1);
  std::filesystem::remove(bases.Base("04_1999.kvx"));
  std::filesystem::remove(bases.Base("05_1999.kvx"));
  const RunResult plain = bases.Run({"bases/04_1999.kvb", "/F", "--quiet"});
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_EQ(plain.output, "");
}

// Runs command in dir with a shell; false when it fails.
bool ShellIn(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path() + "' && (" + command + ") >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

TEST(UnattendedRepair, WithDescribeTheLastLineTellsHowManyCameFromTheArchives) {
  SKIP_ON_WINDOWS("the Windows build reads no archives");
  Bases bases;
  if (!ShellIn(bases.dir, "command -v zip")) {
    GTEST_SKIP() << "zip is not installed (Debian package zip)";
  }
  ASSERT_TRUE(
      ShellIn(bases.dir,
              "mkdir utils && cd utils && printf 'Best tool v1.0\\r\\n' > FILE_ID.DIZ && "
              "zip -q tool.zip FILE_ID.DIZ && zip -q kit.zip FILE_ID.DIZ && rm FILE_ID.DIZ"));
  WriteFile(bases.dir / "fido.conf", "FileArea UTILS " + bases.dir / "utils" + "\n");
  const std::string tail = " 1 2:345/6 2:345/6\r\n";
  bases.Put("04_1999.kvb", Session + "UTILS tool.zip \"\"" + tail + "UTILS kit.zip \"\"" + tail +
                               "UTILS gone.zip \"\"" + tail);

  const RunResult run =
      bases.Run({"/A", "/F", "--describe", "--areas=fido.conf", "--unattended", "--quiet"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "\n3 empty descriptions filled in 1 base file, 2 from the archives\n");
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), Session + "UTILS tool.zip \"Best tool v1.0\"" +
                                                     tail + "UTILS kit.zip \"Best tool v1.0\"" +
                                                     tail + "UTILS gone.zip \"No Desc\"" + tail);
}

TEST(UnattendedRepair, OptionsThatWouldDoNothingAreRefusedAndNothingIsChecked) {
  const std::string areasAlone =
      e2e::OnWindows() ? "vettrix: --areas works with --files only; see vettrix --help\n"
                       : "vettrix: --areas works with --files or --describe only; see vettrix "
                         "--help\n";
  const std::string unattendedAlone =
      "vettrix: --unattended works with the repair of /F only; see vettrix --help\n";
  const struct {
    Lines args;
    std::string line;
  } cases[] = {
      {{"/A", "--areas=fido.conf"}, areasAlone},
      {{"--areas", "04_1999.kvb"}, areasAlone},
      {{"/A", "/F", "--areas=fido.conf", "--quiet"}, areasAlone},
      {{"/A", "--areas=fido.conf", "--unattended"}, areasAlone},
      {{"/A", "--unattended"}, unattendedAlone},
      {{"--unattended", "04_1999.kvb", "--quiet", "--strict"}, unattendedAlone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    Bases bases("BASEPATH .\r\n");
    WriteFile(bases.dir / "04_1999.kvb", Session + Empty1);
    WriteFile(bases.dir / "fido.conf", "FileArea UTILS utils\n");

    const RunResult run =
        e2e::Run(e2e::VettrixPath(), c.args,
                 {.workingDirectory = bases.dir.path(), .shellSetup = {"unset FIDOCONFIG"}});

    EXPECT_EQ(run.exitCode, 64) << run.output;
    // No window clear, no banner: the line alone.
    EXPECT_EQ(run.output, c.line);
    EXPECT_EQ(ReadFile(bases.dir / "04_1999.kvb"), Session + Empty1);
    EXPECT_EQ(e2e::ListDirectory(bases.dir.path()),
              (Lines{"04_1999.kvb", "bases", "fido.conf", "kvra.ini"}));
  }
}

}  // namespace
