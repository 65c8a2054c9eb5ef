// The signals that end a run (INT, TERM, HUP, QUIT) during a repair: one that was ignored when
// the run started (nohup, a background job) stays ignored, and one that comes while the run
// waits on a stopped terminal (Ctrl-S), as its console or as its log, ends it within a second,
// with the base file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/pseudo_terminal_test_support.h"
#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;
using Clock = std::chrono::steady_clock;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";
const std::string OtherLine = "XYZ other.zip \"Other\" 1 2:345/6 2:345/6\r\n";
const std::string FaultyLine = "bad line\r\n";

const struct {
  const char* name;
  int number;
} EndingSignals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};

struct Bases {
  TempDir dir;
  Bases() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
  }
  std::string Base(const std::string& name = "04_1999.kvb") const {
    return dir / ("bases/" + name);
  }
  std::vector<std::string> Listing() const { return e2e::ListDirectory(dir / "bases"); }
};

TEST(EndingSignals, OneIgnoredWhenTheRunStartsStaysIgnoredDuringARepair) {
  SKIP_ON_WINDOWS("the signals are raised in the Linux build of the repair's steps");
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the emulator takes the signals itself";
  const std::string original = Session + NullLine + OtherLine;
  for (const auto& signal : EndingSignals) {
    SCOPED_TRACE(signal.name);
    Bases bases;
    WriteFile(bases.Base(), original);
    // The signal comes while the repair holds the ending signals, as nohup's hang-up comes.
    const e2e::RunResult run =
        e2e::Run(e2e::VettrixWithStopsPath(), {"/A", "/F"},
                 {.workingDirectory = bases.dir.path(),
                  .shellSetup = {std::string("trap '' ") + signal.name},
                  .environment = {std::string("KV_STOP_AT=copy-written:") + signal.name}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(e2e::ScreenLines(run.output).back(), "Base check complete.");
    EXPECT_EQ(ReadFile(bases.Base()), Session + RepairedNullLine + OtherLine);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
  }
}

// A pseudo-terminal that the test stops as Ctrl-S stops a terminal: whatever is written to it
// then waits until it is started again.
class StoppedTerminal {
 public:
  StoppedTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    name_ = ptsname(master_);
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~StoppedTerminal() {
    if (slave_ >= 0) {
      tcflow(slave_, TCOON);
      close(slave_);
    }
    if (master_ >= 0) close(master_);
  }
  StoppedTerminal(const StoppedTerminal&) = delete;
  StoppedTerminal& operator=(const StoppedTerminal&) = delete;

  bool Ready() const { return slave_ >= 0; }
  const std::string& Name() const { return name_; }
  void Stop() { EXPECT_EQ(tcflow(slave_, TCOOFF), 0); }
  // What has come out on the terminal so far, waiting up to timeoutMs for more.
  const std::string& Read(int timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      char chunk[4096];
      const int flags = fcntl(master_, F_GETFL);
      fcntl(master_, F_SETFL, flags | O_NONBLOCK);
      const ssize_t got = read(master_, chunk, sizeof chunk);
      fcntl(master_, F_SETFL, flags);
      if (got > 0) {
        output_.append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < until);
    return output_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  std::string output_;
};

// A repair started with standard output on the terminal, or with standard output on a file and
// the check log on the terminal.
enum class OnTerminal { Console, CheckLog };

// The process state letter in /proc (R running, S waiting, ...).
char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(EndingSignals, ARepairWaitingOnAStoppedTerminalEndsWithinASecondOfTheSignal) {
  SKIP_ON_WINDOWS("POSIX signals reach wine's loader, not the Windows program");
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the program is started on a terminal of the test's";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  // Enough lines that the repair is under way when its console stops, and faults for the log.
  std::string original = Session;
  for (int i = 1; i < 400'000; ++i) original += i % 5 == 0 ? NullLine : FaultyLine;
  const struct {
    OnTerminal where;
    int signal;
  } cases[] = {
      {OnTerminal::Console, SIGTERM},  {OnTerminal::Console, SIGINT},
      {OnTerminal::Console, SIGHUP},   {OnTerminal::CheckLog, SIGTERM},
      {OnTerminal::CheckLog, SIGQUIT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.where == OnTerminal::Console ? "console" : "check log") + ", " +
                 strsignal(c.signal));
    Bases bases;
    WriteFile(bases.Base(), original);
    StoppedTerminal terminal;
    ASSERT_TRUE(terminal.Ready()) << "no pseudo-terminal";
    if (c.where == OnTerminal::CheckLog) {
      std::filesystem::create_symlink(terminal.Name(), bases.dir / "vettrix.log");
      terminal.Stop();  // the first fault's entry waits
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(bases.dir.path().c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      const int out = c.where == OnTerminal::Console
                          ? open(terminal.Name().c_str(), O_RDWR | O_NOCTTY)
                          : open((bases.dir / "out").c_str(), O_WRONLY | O_CREAT, 0644);
      const int err = open((bases.dir / "err").c_str(), O_WRONLY | O_CREAT, 0644);
      if (null < 0 || out < 0 || err < 0) _exit(126);
      dup2(null, 0);
      dup2(out, 1);
      dup2(err, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      for (const auto& ending : EndingSignals) signal(ending.number, SIG_DFL);
      const std::string program = e2e::VettrixPath();
      char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/A"),
                      const_cast<char*>("/F"), nullptr};
      execv(program.c_str(), argv);
      _exit(127);
    }
    if (c.where == OnTerminal::Console) {
      // Stopped once the repair of the base is under way.
      const auto until = Clock::now() + std::chrono::seconds(10);
      while (terminal.Read(10).find("Checking base") == std::string::npos && Clock::now() < until) {
      }
      terminal.Stop();
    }
    // The run waits on the terminal, in the middle of the repair.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(StateOf(pid), 'S');
    EXPECT_EQ(ReadFile(bases.Base()), original);

    const auto signalled = Clock::now();
    kill(pid, c.signal);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           Clock::now() - signalled < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still waiting 10 s after the signal";
      continue;
    }
    std::cout << "ended " << seconds << " s after the signal\n";
    EXPECT_LT(seconds, 1.0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "signal");
    EXPECT_EQ(ReadFile(bases.dir / "err"), "");
    EXPECT_EQ(ReadFile(bases.Base()), original);
    EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
  }
}

}  // namespace
