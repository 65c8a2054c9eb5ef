// The key wait of the info screen on a real terminal (a pseudo-terminal): the key read in raw
// mode, Ctrl-C, which raw mode hands over as a key, ending the run as an interrupt, and a
// signal that ends the run there leaving the terminal in the mode it had.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/pseudo_terminal_test_support.h"
#include "tests/e2e_support.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";

struct TerminalRun {
  bool interrupted = false;  // ended by SIGINT
  int exitCode = -1;         // otherwise
  std::string output;
  termios modeAfter{};  // the terminal's mode once the run has ended
};

// Reads what the program has written to the terminal, waiting at most timeoutMs; false when
// nothing came.
bool ReadSome(int master, std::string& output, int timeoutMs) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return false;
  char chunk[4096];
  const ssize_t got = read(master, chunk, sizeof chunk);
  if (got <= 0) return false;
  output.append(chunk, static_cast<std::size_t>(got));
  return true;
}

// Waits until process pid waits in a read (its key), at most two seconds. A build under
// ThreadSanitizer takes a signal that comes outside a call it counts as waiting only at the
// next call it intercepts, which a read that then waits for ever never reaches: the program
// closes that gap with a timer that its handler starts, and such a build runs the handler late.
void WaitUntilInRead(pid_t pid) {
  const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    const std::string now = ReadFile(syscall);
    if (now.empty()) {
      // Not told by this system: a moment is enough for the program to get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return;
    }
    if (std::strtol(now.c_str(), nullptr, 10) == SYS_read) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs program on a pseudo-terminal of its own, in directory; once it waits for its key in raw
// mode, types key, or where key is empty sends it the signal.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::string& key, int signal = 0) {
  TerminalRun result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  const std::string slaveName = ptsname(master);
  // Held here as well, so that the terminal keeps the mode the program left it in.
  const int slaveHeld = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (const int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(ending, SIG_DFL);
    std::vector<char*> raw;
    for (std::string& word : words) raw.push_back(word.data());
    raw.push_back(nullptr);
    execv(program.c_str(), raw.data());
    _exit(127);
  }
  // The key goes in only once the program waits in raw mode: typed earlier, the terminal
  // itself would turn Ctrl-C into the signal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ended = false;
  bool typed = false;
  int status = 0;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ReadSome(master, result.output, 20);
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (typed || result.output.find("Press any key...") == std::string::npos) continue;
    termios mode{};
    if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) {
      if (key.empty()) {
        WaitUntilInRead(pid);
        EXPECT_EQ(kill(pid, signal), 0);
      } else {
        EXPECT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
      }
      typed = true;
    }
  }
  EXPECT_TRUE(typed) << "the program never waited for its key:\n" << result.output;
  if (!ended) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  while (ReadSome(master, result.output, 0)) {
  }
  EXPECT_EQ(tcgetattr(slaveHeld, &result.modeAfter), 0);
  close(slaveHeld);
  close(master);
  result.interrupted = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(KeyWait, CtrlCEndsTheRunBeforeAnythingIsCheckedOrChanged) {
  SKIP_ON_WINDOWS(
      "Ctrl-C is typed on a POSIX terminal, which a Windows program under wine does "
      "not read as its console (the control handler is tested by the host's tests)");
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const struct {
    const char* label;
    std::string key;
    bool interrupted;
  } cases[] = {
      {"Ctrl-C", "\x03", true},
      {"any other key", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
    const std::string original = Session + NullLine;
    WriteFile(dir / "bases/04_1999.kvb", original);

    TerminalRun run = RunOnTerminal(e2e::VettrixPath(), {"@info", "/A", "/F"}, dir.path(), c.key);

    EXPECT_EQ(run.interrupted, c.interrupted) << "exit " << run.exitCode << "\n" << run.output;
    if (c.interrupted) {
      EXPECT_EQ(run.output.find("Checking base"), std::string::npos) << run.output;
      EXPECT_EQ(ReadFile(dir / "bases/04_1999.kvb"), original);
      EXPECT_EQ(e2e::ListDirectory(dir / "bases"), std::vector<std::string>{"04_1999.kvb"});
      EXPECT_FALSE(Exists(dir / "vettrix.log"));
    } else {
      // The key is taken and the run goes on: the empty description is repaired.
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find("Base check complete."), std::string::npos) << run.output;
      EXPECT_NE(ReadFile(dir / "bases/04_1999.kvb"), original);
    }
  }
}

TEST(KeyWait, ASignalAtTheKeyWaitEndsTheRunWithTheTerminalInItsModeAgain) {
  SKIP_ON_WINDOWS("POSIX signals reach wine's loader, not the Windows program");
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the program is started on a terminal of the test's";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
    const std::string original = Session + NullLine;
    WriteFile(dir / "bases/04_1999.kvb", original);

    TerminalRun run =
        RunOnTerminal(e2e::VettrixPath(), {"@info", "/A", "/F"}, dir.path(), "", signal);

    EXPECT_EQ(run.exitCode, 128 + signal) << run.output;
    const tcflag_t cooked = ICANON | ECHO | ISIG;
    EXPECT_EQ(run.modeAfter.c_lflag & cooked, cooked);
    EXPECT_EQ(run.output.find("Checking base"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(dir / "bases/04_1999.kvb"), original);
    EXPECT_EQ(e2e::ListDirectory(dir / "bases"), std::vector<std::string>{"04_1999.kvb"});
  }
}

}  // namespace
