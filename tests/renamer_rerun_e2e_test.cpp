// msh where a target name is held by a symbolic link, and msh run again after a run that was
// stopped: whatever a stopped run left, running it again finishes it, and the dry run foresees
// what the run does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;

using Lines = std::vector<std::string>;
// Entry name -> contents ("<dir>" for a directory, "-> target" for a symbolic link).
using Files = std::map<std::string, std::string>;

const std::string Banner = "Maskshift for Kavoria ver. 2.10.DPMI";

// The screen of a run that gets to its renames: the banner, the lines of the renames, "Done.".
Lines DoneScreen(const Lines& renames) {
  Lines lines = {Banner, "", "", "Rename files:", ""};
  lines.insert(lines.end(), renames.begin(), renames.end());
  lines.insert(lines.end(), {"", "Done.", ""});
  return lines;
}

// The screen of a run that the target check stops.
Lines RefusedScreen(const std::string& message) { return {Banner, "", "", message, ""}; }

// The last section of the renamer log, without its header line, as screen lines.
Lines LastLogSection(const std::string& log) {
  const std::size_t header = log.rfind("--- MSH ");
  if (header == std::string::npos) return {};
  Lines lines;
  std::size_t at = log.find("\r\n", header);
  while (at != std::string::npos && at + 2 < log.size()) {
    const std::size_t end = log.find("\r\n", at + 2);
    if (end == std::string::npos) break;
    lines.push_back(log.substr(at + 2, end - at - 2));
    at = end;
  }
  return lines;
}

// A working directory with a base directory "bases" in it.
struct Msh {
  TempDir dir;
  Msh() { fs::create_directory(dir / "bases"); }

  RunResult Run(const std::vector<std::string>& args) const {
    return e2e::Run(e2e::MshPath(), args, {.workingDirectory = dir.path()});
  }
  // msh with the rename by link open (tests/msh_with_stops.cpp), given its KV_ settings.
  RunResult RunWithStops(const std::vector<std::string>& args,
                         const std::vector<std::string>& settings) const {
    return e2e::Run(KV_MSH_WITH_STOPS_PATH, args,
                    {.workingDirectory = dir.path(), .environment = settings});
  }
  // Each base file holds its own first name, so that a file that moved or was lost shows.
  void PutBases(const std::vector<std::string>& names) const {
    for (const std::string& name : names) WriteFile(Base(name), "FILE.ZIP \"" + name + "\"\r\n");
  }
  std::string Base(const std::string& name) const { return dir / ("bases/" + name); }
  Files Bases() const {
    Files files;
    for (const std::string& name : e2e::ListDirectory(dir / "bases")) {
      const fs::path path = Base(name);
      if (fs::is_symlink(path)) {
        files[name] = "-> " + fs::read_symlink(path).string();
      } else if (fs::is_directory(path)) {
        files[name] = "<dir>";
      } else if (fs::is_regular_file(path)) {
        files[name] = ReadFile(path);
      } else {
        files[name] = "<other>";
      }
    }
    return files;
  }
  std::string Log() const { return ReadFile(dir / "msh.log"); }
};

// The files expected after renames: those given, with their contents kept under new names.
Files Moved(Files files, const std::map<std::string, std::string>& renames) {
  for (const auto& [from, to] : renames) {
    files[to] = files.at(from);
    files.erase(from);
  }
  return files;
}

// What a base file made by PutBases holds.
std::string Holding(const std::string& name) { return "FILE.ZIP \"" + name + "\"\r\n"; }

TEST(MshTargets, ASymbolicLinkHoldsItsNameUnlessItLeadsToADirectory) {
  SKIP_ON_WINDOWS("symbolic links made on the Linux side are not Windows links");
  const std::string taken = "Can't rename file 05_2001.kvb in 2001_05.kvb. File already exists.";
  const Lines fails = {"05_2001.kvb -> 2001_05.kvb Error!", "06_2001.kvb -> 2001_06.kvb Ok"};
  const struct {
    std::string label;
    std::string linkTarget;  // what bases/2001_05.kvb leads to
    int exitCode;            // of both runs, under --strict
    Lines screen;            // of the real run
  } cases[] = {
      {"a link to nothing", "gone.kvb", 5, RefusedScreen(taken)},
      {"a link to itself", "2001_05.kvb", 5, RefusedScreen(taken)},
      {"a link to a file", "other.txt", 5, RefusedScreen(taken)},
      {"a link to a FIFO", "fifo", 5, RefusedScreen(taken)},
      // The link counts as the directory, as a directory does: the rename is refused alone.
      {"a link to a directory", "sub", 10, DoneScreen(fails)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Msh msh;
    msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
    WriteFile(msh.Base("other.txt"), "other");
    ASSERT_EQ(mkfifo(msh.Base("fifo").c_str(), 0600), 0);
    fs::create_directory(msh.Base("sub"));
    fs::create_symlink(c.linkTarget, msh.Base("2001_05.kvb"));
    const Files before = msh.Bases();

    // The dry run foresees the real run's outcome: its screen is the same without " Ok".
    const RunResult dry = msh.Run({"bases", "--dry-run", "--strict"});
    Lines foreseen = c.screen;
    for (std::string& line : foreseen) {
      if (line.size() > 3 && line.substr(line.size() - 3) == " Ok") line.resize(line.size() - 3);
    }
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.output;
    EXPECT_EQ(ScreenLines(dry.output), foreseen);
    EXPECT_EQ(msh.Bases(), before);

    const RunResult real = msh.Run({"bases", "--strict"});
    EXPECT_EQ(real.exitCode, c.exitCode) << real.output;
    EXPECT_EQ(ScreenLines(real.output), c.screen);
    EXPECT_EQ(LastLogSection(msh.Log()), Lines(c.screen.begin() + 2, c.screen.end()));
    EXPECT_EQ(msh.Bases(),
              c.exitCode == 5 ? before : Moved(before, {{"06_2001.kvb", "2001_06.kvb"}}));
  }
}

TEST(MshRerun, FinishesARenameByLinkStoppedBetweenTheLinkAndTheUnlink) {
  SKIP_ON_WINDOWS("the Windows host renames without a link");
  // What a kill between the two steps leaves: the base under both names.
  Msh msh;
  msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
  fs::create_hard_link(msh.Base("05_2001.kvb"), msh.Base("2001_05.kvb"));
  const Lines renames = {"05_2001.kvb -> 2001_05.kvb", "06_2001.kvb -> 2001_06.kvb"};

  const RunResult dry = msh.Run({"bases", "--dry-run", "--strict"});
  EXPECT_EQ(dry.exitCode, 0) << dry.output;
  EXPECT_EQ(ScreenLines(dry.output), DoneScreen(renames));

  const RunResult real = msh.Run({"bases", "--strict"});
  const Lines done = DoneScreen({renames[0] + " Ok", renames[1] + " Ok"});
  EXPECT_EQ(real.exitCode, 0) << real.output;
  EXPECT_EQ(ScreenLines(real.output), done);
  EXPECT_EQ(LastLogSection(msh.Log()), Lines(done.begin() + 2, done.end()));
  EXPECT_EQ(msh.Bases(), (Files{{"2001_05.kvb", Holding("05_2001.kvb")},
                                {"2001_06.kvb", Holding("06_2001.kvb")}}));
}

TEST(MshRerun, ATargetThatIsNotASecondNameOfTheSameFileStaysTaken) {
  SKIP_ON_WINDOWS("symbolic links made on the Linux side are not Windows links");
  const struct {
    std::string label;
    void (*make)(const Msh& msh);
  } cases[] = {
      {"a copy of the same bytes",
       [](const Msh& msh) { fs::copy_file(msh.Base("05_2001.kvb"), msh.Base("2001_05.kvb")); }},
      {"a symbolic link to the base",
       [](const Msh& msh) { fs::create_symlink("05_2001.kvb", msh.Base("2001_05.kvb")); }},
      {"a second name of another base",
       [](const Msh& msh) {
         fs::create_hard_link(msh.Base("06_2001.kvb"), msh.Base("2001_05.kvb"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Msh msh;
    msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
    c.make(msh);
    const Files before = msh.Bases();
    const Lines refused =
        RefusedScreen("Can't rename file 05_2001.kvb in 2001_05.kvb. File already exists.");
    for (const bool dryRun : {true, false}) {
      const RunResult run = dryRun ? msh.Run({"bases", "--dry-run"}) : msh.Run({"bases"});
      EXPECT_EQ(run.exitCode, 5) << run.output;
      EXPECT_EQ(ScreenLines(run.output), refused);
    }
    EXPECT_EQ(msh.Bases(), before);
  }
}

TEST(MshRerun, ASignalWhileRenamingByLinkEndsTheRunOnlyOnceThatRenameIsDone) {
  SKIP_ON_WINDOWS("the Windows host renames without a link");
  for (const auto& [name, number] : std::map<std::string, int>{
           {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}}) {
    SCOPED_TRACE(name);
    Msh msh;
    msh.PutBases({"05_2001.kvb", "06_2001.kvb"});

    const RunResult stopped =
        msh.RunWithStops({"bases"}, {"KV_REFUSE=rename", "KV_STOP_AT=linked:" + name});
    const Lines shown = {Banner, "", "", "Rename files:", "", "05_2001.kvb -> 2001_05.kvb Ok"};
    EXPECT_EQ(stopped.exitCode, 128 + number) << stopped.output;
    EXPECT_EQ(ScreenLines(stopped.output), shown);
    EXPECT_EQ(LastLogSection(msh.Log()), Lines(shown.begin() + 2, shown.end()));
    EXPECT_EQ(msh.Bases(), (Files{{"06_2001.kvb", Holding("06_2001.kvb")},
                                  {"2001_05.kvb", Holding("05_2001.kvb")}}));

    const RunResult rerun = msh.Run({"bases", "--strict"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
    EXPECT_EQ(ScreenLines(rerun.output), DoneScreen({"06_2001.kvb -> 2001_06.kvb Ok"}));
  }
}

TEST(MshRerun, ARunKilledBetweenTheLinkAndTheUnlinkIsFinishedByTheNextRun) {
  SKIP_ON_WINDOWS("the Windows host renames without a link");
  const struct {
    std::string label;
    std::vector<std::string> masks;
    Files left;   // by the killed run
    Lines rerun;  // the rename lines of the run after it
    Files after;  // what that run leaves
  } cases[] = {
      {"masks whose names differ",
       {"mm_yyyy", "yyyy_mm"},
       {{"05_2001.kvb", Holding("05_2001.kvb")},
        {"06_2001.kvb", Holding("06_2001.kvb")},
        {"2001_05.kvb", Holding("05_2001.kvb")}},
       {"05_2001.kvb -> 2001_05.kvb Ok", "06_2001.kvb -> 2001_06.kvb Ok"},
       {{"2001_05.kvb", Holding("05_2001.kvb")}, {"2001_06.kvb", Holding("06_2001.kvb")}}},
      // The new name still follows the old mask, and is collected too.
      {"a new mask whose names the old one takes",
       {"mm_yyyy", "mm-yyyy"},
       {{"05-2001.kvb", Holding("05_2001.kvb")},
        {"05_2001.kvb", Holding("05_2001.kvb")},
        {"06_2001.kvb", Holding("06_2001.kvb")}},
       {"05-2001.kvb -> 05-2001.kvb Already in the new mask", "05_2001.kvb -> 05-2001.kvb Ok",
        "06_2001.kvb -> 06-2001.kvb Ok"},
       {{"05-2001.kvb", Holding("05_2001.kvb")}, {"06-2001.kvb", Holding("06_2001.kvb")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Msh msh;
    msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
    std::vector<std::string> args = {"bases"};
    args.insert(args.end(), c.masks.begin(), c.masks.end());

    const RunResult killed = msh.RunWithStops(args, {"KV_REFUSE=rename", "KV_STOP_AT=linked:KILL"});
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;
    ASSERT_EQ(msh.Bases(), c.left);

    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.end(), {"--dry-run", "--strict"});
    Lines foreseen = c.rerun;
    for (std::string& line : foreseen) {
      if (line.substr(line.size() - 3) == " Ok") line.resize(line.size() - 3);
    }
    const RunResult dry = msh.Run(dryArgs);
    EXPECT_EQ(dry.exitCode, 0) << dry.output;
    EXPECT_EQ(ScreenLines(dry.output), DoneScreen(foreseen));

    args.push_back("--strict");
    const RunResult rerun = msh.Run(args);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
    EXPECT_EQ(ScreenLines(rerun.output), DoneScreen(c.rerun));
    const Lines done = DoneScreen(c.rerun);
    EXPECT_EQ(LastLogSection(msh.Log()), Lines(done.begin() + 2, done.end()));
    EXPECT_EQ(msh.Bases(), c.after);
  }
}

TEST(MshRerun, TheFallbackRenamesAsTheRenameDoesAndAFileSystemWithoutLinksFailsEachName) {
  SKIP_ON_WINDOWS("the Windows host renames without a link");
  Msh msh;
  msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
  const Files before = msh.Bases();

  const RunResult refused = msh.RunWithStops({"bases", "--strict"}, {"KV_REFUSE=rename,links"});
  EXPECT_EQ(refused.exitCode, 10) << refused.output;
  EXPECT_EQ(ScreenLines(refused.output),
            DoneScreen({"05_2001.kvb -> 2001_05.kvb Error!", "06_2001.kvb -> 2001_06.kvb Error!"}));
  EXPECT_EQ(msh.Bases(), before);

  const RunResult linked = msh.RunWithStops({"bases", "--strict"}, {"KV_REFUSE=rename"});
  EXPECT_EQ(linked.exitCode, 0) << linked.output;
  EXPECT_EQ(ScreenLines(linked.output),
            DoneScreen({"05_2001.kvb -> 2001_05.kvb Ok", "06_2001.kvb -> 2001_06.kvb Ok"}));
  EXPECT_EQ(msh.Bases(),
            Moved(before, {{"05_2001.kvb", "2001_05.kvb"}, {"06_2001.kvb", "2001_06.kvb"}}));
}

TEST(MshRerun, ARunWhoseNewNamesFollowTheOldMaskPassesOverThoseAlreadyRenamed) {
  // What a run from mm_yyyy to mm-yyyy leaves when it is stopped after its first rename: the
  // old mask, which does not look at its literal, takes the new name too.
  Msh msh;
  msh.PutBases({"01-1700.kvb", "02_1700.kvb", "03_1700.kvb"});
  const Files before = msh.Bases();
  const Lines renames = {"01-1700.kvb -> 01-1700.kvb Already in the new mask",
                         "02_1700.kvb -> 02-1700.kvb Ok", "03_1700.kvb -> 03-1700.kvb Ok"};
  const Lines foreseen = {"01-1700.kvb -> 01-1700.kvb Already in the new mask",
                          "02_1700.kvb -> 02-1700.kvb", "03_1700.kvb -> 03-1700.kvb"};

  const RunResult dry = msh.Run({"bases", "mm_yyyy", "mm-yyyy", "--dry-run", "--strict"});
  EXPECT_EQ(dry.exitCode, 0) << dry.output;
  EXPECT_EQ(ScreenLines(dry.output), DoneScreen(foreseen));
  EXPECT_EQ(msh.Bases(), before);

  const RunResult real = msh.Run({"bases", "mm_yyyy", "mm-yyyy", "--strict"});
  EXPECT_EQ(real.exitCode, 0) << real.output;
  EXPECT_EQ(ScreenLines(real.output), DoneScreen(renames));
  const Lines done = DoneScreen(renames);
  EXPECT_EQ(LastLogSection(msh.Log()), Lines(done.begin() + 2, done.end()));
  EXPECT_EQ(msh.Bases(),
            Moved(before, {{"02_1700.kvb", "02-1700.kvb"}, {"03_1700.kvb", "03-1700.kvb"}}));

  // Run once more, every name is passed over; a quiet run has nothing to say about it.
  const RunResult again = msh.Run({"bases", "mm_yyyy", "mm-yyyy", "--strict", "--quiet"});
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(again.output, "");
  const Lines passedOver = DoneScreen({"01-1700.kvb -> 01-1700.kvb Already in the new mask",
                                       "02-1700.kvb -> 02-1700.kvb Already in the new mask",
                                       "03-1700.kvb -> 03-1700.kvb Already in the new mask"});
  EXPECT_EQ(LastLogSection(msh.Log()), Lines(passedOver.begin() + 2, passedOver.end()));
}

TEST(MshRerun, TwoNamesOnOneTargetStayRefusedWhereOneOfThemIsAlreadyInTheNewMask) {
  const struct {
    std::string label;
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {"the name in the new mask first",
       {"01-1700.kvb", "01_1700.kvb"},
       "Can't rename file 01_1700.kvb in 01-1700.kvb. File already exists."},
      {"the name in the new mask second",
       {"01+1700.kvb", "01-1700.kvb"},
       "Can't rename file 01+1700.kvb in 01-1700.kvb. File already exists."},
      // Not byte for byte its target: the rename would give the file another name.
      {"the new name in another letter case",
       {"01-1700.KVB"},
       "Can't rename file 01-1700.KVB in 01-1700.kvb. File already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Msh msh;
    msh.PutBases(c.files);
    const Files before = msh.Bases();
    for (const bool dryRun : {true, false}) {
      std::vector<std::string> args = {"bases", "mm_yyyy", "mm-yyyy", "--strict"};
      if (dryRun) args.push_back("--dry-run");
      const RunResult run = msh.Run(args);
      EXPECT_EQ(run.exitCode, 5) << run.output;
      EXPECT_EQ(ScreenLines(run.output), RefusedScreen(c.message));
    }
    EXPECT_EQ(LastLogSection(msh.Log()), Lines({"", c.message, ""}));
    EXPECT_EQ(msh.Bases(), before);
  }
}

}  // namespace
