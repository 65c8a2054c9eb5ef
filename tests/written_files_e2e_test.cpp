// What a run writes is never a file it reads: a check log or a renamer log that is a link (or a
// second name) of a base, of the configuration or of another file the run reads is refused as
// a log that cannot be opened, and that file is left as it was; a log that leads to any other
// file is written as ever. And what a run opens is looked at first: a FIFO is refused without
// being opened, so that the program blocked at its other end stays blocked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string Faulty = "bad line\r\n";
const std::string Config = "BASEPATH bases\r\n";
const std::string FidoConfig = "include areas.inc\n";
const std::string FidoAreas = "FileArea NEWS fido/news\n";

// A directory with kvra.ini (BASEPATH bases), a base with a fault in its line 2, the earlier
// content of another month's base, "lastmon", a FidoNet configuration with an include, a base
// outside the base directory and a file that no run reads.
struct Files {
  TempDir dir;
  Files() {
    WriteFile(dir / "kvra.ini", Config);
    std::filesystem::create_directories(dir / "bases");
    std::filesystem::create_directories(dir / "fido/news");
    std::filesystem::create_directories(dir / "elsewhere");
    WriteFile(dir / "bases/04_1999.kvb", Session + Faulty);
    WriteFile(dir / "bases/03_1999.kvx", Session);
    WriteFile(dir / "bases/lastmon", "4 1999\r\n");
    WriteFile(dir / "fido/config", FidoConfig);
    WriteFile(dir / "fido/areas.inc", FidoAreas);
    WriteFile(dir / "elsewhere/05_1999.txt", Session + Faulty);
    WriteFile(dir / "elsewhere/06_1999.kvb", Session);
    WriteFile(dir / "notes.txt", "the sysop's notes\r\n");
  }
  // Every file above, as it stands.
  std::vector<std::string> Contents() const {
    std::vector<std::string> contents;
    for (const char* name : {"kvra.ini", "bases/04_1999.kvb", "bases/03_1999.kvx", "bases/lastmon",
                             "fido/config", "fido/areas.inc", "elsewhere/05_1999.txt"}) {
      contents.push_back(ReadFile(dir / name));
    }
    return contents;
  }
  void Link(const std::string& relative, const std::string& target) {
    std::filesystem::create_symlink(target, dir / relative);
  }
};

Lines LastLines(const std::string& output, std::size_t count) {
  const Lines screen = e2e::ScreenLines(output);
  if (screen.size() < count) return screen;
  return Lines(screen.end() - static_cast<std::ptrdiff_t>(count), screen.end());
}

Lines CheckLogRefused(const std::string& base) {
  return {"ERROR:1  in file " + base + "  in line 2",
          "ERROR code mean: Can't open file \"vettrix.log\"", ""};
}

// A log that is the file being read would grow for as long as the disk lasts: a run that writes
// more than this fails to write (101) instead.
const std::vector<std::string> BoundedFiles = {"trap '' XFSZ", "ulimit -f 1024"};

const Lines RenamerLogRefused = {"RUXA report: Cannot open file  msh.log : File Access Denied", "",
                                 "ERROR:12  in process: ", "ERROR code mean: Can't open log file",
                                 ""};

TEST(WrittenFiles, ACheckLogThatIsAFileTheRunReadsIsRefusedAndTheFileLeftAsItWas) {
  SKIP_ON_WINDOWS("symbolic links are the POSIX host's");
  const std::vector<std::string> areas = {"--files", "--areas=fido/config"};
  const struct {
    const char* what;
    const char* target;  // what vettrix.log is a symbolic link to
    std::vector<std::string> args;
    std::string base;  // as the report names it
  } cases[] = {
      {"a base of /A", "bases/04_1999.kvb", {"/A"}, "BASES\\04_1999.KVB"},
      {"a base that this run does not check",
       "bases/04_1999.kvb",
       {"elsewhere/05_1999.txt"},
       "ELSEWHERE/05_1999.TXT"},
      {"the earlier content of a base", "bases/03_1999.kvx", {"/A"}, "BASES\\04_1999.KVB"},
      {"the base named on the command line",
       "elsewhere/05_1999.txt",
       {"elsewhere/05_1999.txt"},
       "ELSEWHERE/05_1999.TXT"},
      {"kvra.ini", "kvra.ini", {"/A"}, "BASES\\04_1999.KVB"},
      {"lastmon", "bases/lastmon", {"/L"}, "BASES\\04_1999.KVB"},
      {"lastmon under /A", "bases/lastmon", {"/A"}, "BASES\\04_1999.KVB"},
      {"the FidoNet configuration",
       "fido/config",
       {"/A", areas[0], areas[1]},
       "BASES\\04_1999.KVB"},
      {"a file the FidoNet configuration includes",
       "fido/areas.inc",
       {"/A", areas[0], areas[1]},
       "BASES\\04_1999.KVB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files run;
    run.Link("vettrix.log", c.target);
    const std::vector<std::string> before = run.Contents();
    const e2e::RunResult result =
        e2e::Run(e2e::VettrixPath(), c.args,
                 {.workingDirectory = run.dir.path(), .shellSetup = BoundedFiles});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(LastLines(result.output, 3), CheckLogRefused(c.base)) << result.output;
    EXPECT_EQ(run.Contents(), before);
  }
}

TEST(WrittenFiles, ACheckLogThatIsASecondNameOfABaseIsRefused) {
  SKIP_ON_WINDOWS("the Windows host's second names are made otherwise");
  Files run;
  std::filesystem::create_hard_link(run.dir / "bases/04_1999.kvb", run.dir / "vettrix.log");
  const e2e::RunResult result =
      e2e::Run(e2e::VettrixPath(), {"/A"}, {.workingDirectory = run.dir.path()});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(LastLines(result.output, 3), CheckLogRefused("BASES\\04_1999.KVB")) << result.output;
  EXPECT_EQ(ReadFile(run.dir / "bases/04_1999.kvb"), Session + Faulty);
}

TEST(WrittenFiles, ACheckLogThatIsABaseRepairedEarlierInTheRunIsRefused) {
  SKIP_ON_WINDOWS("symbolic links are the POSIX host's");
  Files run;
  const std::string sound = "NEWS A.ZIP \"\" 5 2:345/6 2:345/7\r\n";
  const std::string repaired = "NEWS A.ZIP \"No Desc\" 5 2:345/6 2:345/7\r\n";
  std::filesystem::remove(run.dir / "bases/03_1999.kvx");
  WriteFile(run.dir / "bases/03_1999.kvb", Session + sound);
  run.Link("vettrix.log", "bases/03_1999.kvb");
  const e2e::RunResult result =
      e2e::Run(e2e::VettrixPath(), {"/A", "/F"},
               {.workingDirectory = run.dir.path(), .shellSetup = BoundedFiles});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  Lines refused = CheckLogRefused("BASES\\04_1999.KVB");
  refused.push_back("Base file BASES\\04_1999.kvb was left as it was.");
  EXPECT_EQ(LastLines(result.output, refused.size()), refused) << result.output;
  // The repair made the base a new file before the first fault; that is the one kept whole.
  EXPECT_EQ(ReadFile(run.dir / "bases/03_1999.kvb"), Session + repaired);
  EXPECT_EQ(ReadFile(run.dir / "bases/04_1999.kvb"), Session + Faulty);
}

TEST(WrittenFiles, ACheckLogThatLeadsToAnyOtherFileIsWrittenThere) {
  SKIP_ON_WINDOWS("symbolic links are the POSIX host's");
  for (const char* target : {"notes.txt", "elsewhere/06_1999.kvb"}) {
    SCOPED_TRACE(target);
    Files run;
    run.Link("vettrix.log", target);
    const std::vector<std::string> before = run.Contents();
    const e2e::RunResult result =
        e2e::Run(e2e::VettrixPath(), {"/A"}, {.workingDirectory = run.dir.path()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(LastLines(result.output, 1), Lines{"Base check complete."}) << result.output;
    const std::string log = ReadFile(run.dir / target);
    EXPECT_EQ(log.rfind("Invalid File Size  #File: BASES\\04_1999.kvb  #Line: 2", 0), 0u) << log;
    EXPECT_EQ(ReadFile(run.dir / "vettrix.log"), log);
    EXPECT_EQ(run.Contents(), before);
  }
}

TEST(WrittenFiles, ARenamerLogThatIsAFileTheRunRenamesIsRefusedAndNothingRenamed) {
  SKIP_ON_WINDOWS("symbolic links are the POSIX host's");
  const struct {
    const char* what;
    const char* target;
    int exitCode;
  } cases[] = {
      {"a base it renames", "bases/04_1999.kvb", 12},
      {"a base of the new mask", "bases/1999_05.kvb", 12},
      {"a file it does not rename", "notes.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files run;
    WriteFile(run.dir / "bases/1999_05.kvb", Session);
    run.Link("msh.log", c.target);
    const std::string target = ReadFile(run.dir / c.target);
    const e2e::RunResult result =
        e2e::Run(e2e::MshPath(), {"bases"}, {.workingDirectory = run.dir.path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(result.errors, "");
    if (c.exitCode == 12) {
      EXPECT_EQ(LastLines(result.output, RenamerLogRefused.size()), RenamerLogRefused)
          << result.output;
      EXPECT_EQ(ReadFile(run.dir / c.target), target);
      EXPECT_EQ(ReadFile(run.dir / "bases/04_1999.kvb"), Session + Faulty);
      EXPECT_FALSE(e2e::Exists(run.dir / "bases/1999_04.kvb"));
    } else {
      EXPECT_TRUE(e2e::Exists(run.dir / "bases/1999_04.kvb"));
      const std::string log = ReadFile(run.dir / c.target);
      EXPECT_EQ(log.rfind(target + "--- MSH 2.10.DPMI at ", 0), 0u) << log;
      EXPECT_NE(log.find("04_1999.kvb -> 1999_04.kvb Ok"), std::string::npos) << log;
    }
  }
}

// A program blocked in its open of a FIFO, as a writer (or a reader) waiting for the other end.
class BlockedOnFifo {
 public:
  BlockedOnFifo(const std::string& path, int flags) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), flags);
      _exit(fd >= 0 ? 0 : 1);
    }
  }
  ~BlockedOnFifo() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BlockedOnFifo(const BlockedOnFifo&) = delete;
  BlockedOnFifo& operator=(const BlockedOnFifo&) = delete;
  // True while its open has not returned: no other end was ever opened. Gives it a moment.
  bool StillBlocked() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

TEST(WrittenFiles, AFifoIsRefusedWithoutBeingOpenedSoThatItsOtherEndStaysBlocked) {
  SKIP_ON_WINDOWS("FIFOs are the POSIX host's");
  const struct {
    const char* what;
    const char* fifo;  // made, and blocked on from the other end
    int otherEnd;      // how the blocked program opens it
    std::function<void(Files&)> setUp;
    std::vector<std::string> args;
    bool renamer;
    int exitCode;
  } cases[] = {
      {"kvra.ini", "kvra.ini", O_WRONLY, [](Files&) {}, {"/A"}, false, 15},
      {"--areas=",
       "fido.fifo",
       O_WRONLY,
       [](Files&) {},
       {"/A", "--files", "--areas=fido.fifo"},
       false,
       64},
      {"a recorded file that is a link to a FIFO",
       "news.fifo",
       O_WRONLY,
       [](Files& run) {
         run.Link("fido/news/NEWS.ZIP", "../../news.fifo");
         WriteFile(run.dir / "bases/04_1999.kvb",
                   "------ 20-04-1999 10:15:00 XX10\r\n"
                   "NEWS NEWS.ZIP \"the news\" 5 2:345/6 2:345/7 1234abcd\r\n");
       },
       {"/A", "--files", "--areas=fido/config"},
       false,
       0},
      {"vettrix.log", "vettrix.log", O_RDONLY, [](Files&) {}, {"/A"}, false, 1},
      {"msh.log", "msh.log", O_RDONLY, [](Files&) {}, {"bases"}, true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files run;
    std::filesystem::remove(run.dir / c.fifo);
    ASSERT_EQ(mkfifo((run.dir / c.fifo).c_str(), 0644), 0);
    c.setUp(run);
    BlockedOnFifo blocked(run.dir / c.fifo, c.otherEnd);
    ASSERT_GT(blocked.pid(), 0);
    e2e::Started started(c.renamer ? e2e::MshPath() : e2e::VettrixPath(), c.args,
                         {.workingDirectory = run.dir.path()});
    const e2e::RunResult result = started.WaitAtMost(10'000);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(blocked.StillBlocked()) << result.output;
  }
}

}  // namespace
