// Names that stand for something other than a file: a FIFO or a socket in the place of the
// configuration, "lastmon" or a log is refused at once as access denied (DOS 5), through that
// file's own report and exit code, where it would otherwise wait for another program for ever;
// devices stay usable; and the files of settings are read to a bound, so that a device that
// never ends fails as a read does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string Faulty = "bad line\r\n";

// A run that waits on what it opened would wait for ever: it is stopped after this long.
constexpr int kMostMilliseconds = 10'000;
// A run that is refused at once ends well within this.
constexpr double kAtOnceSeconds = 2.0;

// A directory with kvra.ini (BASEPATH bases) and one base file with a fault in its line 2.
struct Bases {
  TempDir dir;
  std::vector<int> held;  // descriptors this test keeps open on FIFOs during the run
  Bases() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
    WriteFile(dir / "bases/04_1999.kvb", Session + Faulty);
  }
  ~Bases() {
    for (int fd : held) close(fd);
  }
  // Puts a FIFO in the place of relative; with another program at its other end, when asked.
  void Fifo(const std::string& relative, bool otherEnd) {
    std::filesystem::remove(dir / relative);
    ASSERT_EQ(mkfifo((dir / relative).c_str(), 0644), 0);
    // Read and write at once: the open does not wait, and both ends stay taken.
    if (otherEnd) held.push_back(open((dir / relative).c_str(), O_RDWR | O_NONBLOCK));
  }
  // Puts a listening socket in the place of relative.
  void Socket(const std::string& relative) {
    std::filesystem::remove(dir / relative);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir / relative;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
  }
  void Link(const std::string& relative, const std::string& target) {
    std::filesystem::remove(dir / relative);
    std::filesystem::create_symlink(target, dir / relative);
  }
};

struct Timed {
  e2e::RunResult run;
  double seconds = 0;
};

Timed RunTimed(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory) {
  const auto start = std::chrono::steady_clock::now();
  e2e::Started started(program, args, {.workingDirectory = directory});
  Timed timed{started.WaitAtMost(kMostMilliseconds)};
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timed;
}

const Lines ConfigRefused = {
    "RUXA report: Cannot open file  kvra.ini : File Access Denied", "",
    "ERROR:15  in process: ", "ERROR code mean: Can't open kvra config file", ""};
const Lines LastMonthRefused = {
    "RUXA report: Cannot open file  BASES\\lastmon : File Access Denied", "",
    "ERROR:16  in process: ", "ERROR code mean: Can't open lasmonth file", ""};
const Lines CheckLogRefused = {"ERROR:1  in file BASES\\04_1999.KVB  in line 2",
                               "ERROR code mean: Can't open file \"vettrix.log\"", ""};
const Lines RenamerLogRefused = {"RUXA report: Cannot open file  msh.log : File Access Denied", "",
                                 "ERROR:12  in process: ", "ERROR code mean: Can't open log file",
                                 ""};

struct Case {
  const char* what;
  std::function<void(Bases&)> setUp;
  bool renamer;
  std::vector<std::string> args;
  int exitCode;
  Lines lastLines;  // the screen ends with these, or is the banner alone when empty
};

TEST(FifosAndDevices, AFifoOrASocketIsRefusedAtOnceAndADeviceIsUsedOrFailsAsAnyFile) {
  SKIP_ON_WINDOWS("FIFOs, sockets and /dev are the POSIX host's");
  const Case cases[] = {
      {"kvra.ini a FIFO",
       [](Bases& b) { b.Fifo("kvra.ini", false); },
       false,
       {"/A"},
       15,
       ConfigRefused},
      {"kvra.ini a FIFO that another program writes to",
       [](Bases& b) { b.Fifo("kvra.ini", true); },
       false,
       {"/A"},
       15,
       ConfigRefused},
      {"kvra.ini a socket",
       [](Bases& b) { b.Socket("kvra.ini"); },
       false,
       {"/A"},
       15,
       ConfigRefused},
      {"lastmon a FIFO",
       [](Bases& b) { b.Fifo("bases/lastmon", false); },
       false,
       {"/L"},
       16,
       LastMonthRefused},
      {"vettrix.log a FIFO without a reader",
       [](Bases& b) { b.Fifo("vettrix.log", false); },
       false,
       {"/A"},
       1,
       CheckLogRefused},
      {"vettrix.log a FIFO that another program reads",
       [](Bases& b) { b.Fifo("vettrix.log", true); },
       false,
       {"/A"},
       1,
       CheckLogRefused},
      {"vettrix.log a socket",
       [](Bases& b) { b.Socket("vettrix.log"); },
       false,
       {"/A"},
       1,
       CheckLogRefused},
      {"msh.log a FIFO",
       [](Bases& b) { b.Fifo("msh.log", false); },
       true,
       {"bases", "mm_yyyy", "mmyyyy"},
       12,
       RenamerLogRefused},
      {"the configuration /dev/zero",
       [](Bases&) {},
       false,
       {"-C:/dev/zero", "/A"},
       100,
       {"Runtime error 100 reading /dev/zero"}},
      {"lastmon /dev/zero",
       [](Bases& b) { b.Link("bases/lastmon", "/dev/zero"); },
       false,
       {"/L"},
       100,
       {"Runtime error 100 reading BASES\\lastmon"}},
      // The defaults: the base directory is the current one, which holds no base file.
      {"the configuration /dev/null", [](Bases&) {}, false, {"-C:/dev/null", "/A"}, 0, {}},
      {"vettrix.log /dev/null",
       [](Bases& b) { b.Link("vettrix.log", "/dev/null"); },
       false,
       {"/A"},
       0,
       {"", "Base check complete."}},
      {"vettrix.log /dev/full",
       [](Bases& b) { b.Link("vettrix.log", "/dev/full"); },
       false,
       {"/A"},
       101,
       {"Runtime error 101 closing vettrix.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases;
    c.setUp(bases);
    const Timed timed =
        RunTimed(c.renamer ? e2e::MshPath() : e2e::VettrixPath(), c.args, bases.dir.path());
    const e2e::RunResult& run = timed.run;
    if (run.exitCode == 128 + SIGKILL) {
      ADD_FAILURE() << "still waiting after " << kMostMilliseconds << " ms:\n" << run.output;
      continue;
    }
    EXPECT_LT(timed.seconds, kAtOnceSeconds);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(run.errors, "");
    const Lines screen = e2e::ScreenLines(run.output);
    if (c.lastLines.empty()) {
      // The banner alone, whose second line names the build.
      ASSERT_EQ(screen.size(), 2u) << run.output;
      EXPECT_EQ(screen[0], "Vettrix for Kavoria ver. 2.10.DPMI");
      continue;
    }
    ASSERT_GE(screen.size(), c.lastLines.size()) << run.output;
    EXPECT_EQ(Lines(screen.end() - static_cast<std::ptrdiff_t>(c.lastLines.size()), screen.end()),
              c.lastLines)
        << run.output;
    EXPECT_EQ(e2e::ReadFile(bases.dir / "bases/04_1999.kvb"), Session + Faulty);
  }
}

TEST(FifosAndDevices, TheConfigurationIsReadTo16MiBAndAByteMoreFailsAsARead) {
  constexpr std::size_t kBound = 16 * 1024 * 1024;
  // Comment lines of 1 KiB, after the line that names the base directory.
  const std::string first = "BASEPATH bases\r\n";
  std::string comment = ";" + std::string(1024 - 3, 'c') + "\r\n";
  std::string config = first;
  config.reserve(kBound + 1);
  while (config.size() + comment.size() <= kBound) config += comment;
  config.append(kBound - config.size(), ';');
  ASSERT_EQ(config.size(), kBound);
  const struct {
    const char* what;
    std::size_t bytes;
    int exitCode;
    std::string lastLine;
  } cases[] = {
      {"16 MiB", kBound, 0, "Base check complete."},
      {"a byte more", kBound + 1, 100, "Runtime error 100 reading kvra.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases;
    WriteFile(bases.dir / "kvra.ini", std::string(config).append(c.bytes - kBound, ';'));
    const Timed timed = RunTimed(e2e::VettrixPath(), {"/A"}, bases.dir.path());
    EXPECT_EQ(timed.run.exitCode, c.exitCode) << timed.run.output;
    const Lines screen = e2e::ScreenLines(timed.run.output);
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), c.lastLine);
  }
}

}  // namespace
