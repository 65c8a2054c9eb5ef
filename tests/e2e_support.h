#pragma once

#include <string>
#include <string_view>
#include <vector>

// Support for the end-to-end tests: a fresh temporary directory per test, running a built
// program in it, and reading what it left.

// KV_SANITIZED: the tests are built with AddressSanitizer or ThreadSanitizer, whose own memory
// and address space count in what a test would bound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZED 1
#endif
#endif

namespace e2e {

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

struct RunResult {
  int exitCode = -1;        // the exit code, or 128 + signal for a run ended by a signal
  std::string output;       // standard output, bytes as written
  std::string errors;       // standard error (the programs write nothing there)
  long maxResidentKiB = 0;  // the peak memory of the run
};

struct RunOptions {
  std::string workingDirectory = {};          // required
  std::string input = {};                     // given on standard input (then closed)
  std::string fakeTime = {};                  // when not empty, run under faketime with this date
  std::vector<std::string> shellSetup = {};   // shell commands run first (e.g. "ulimit -f 1")
  std::vector<std::string> environment = {};  // NAME=value pairs added to the environment
};

// Runs program with args; argument 0 is the program's path.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// A program started as Run starts it, left running while the test goes on. A run still going
// when the object is destroyed is killed.
class Started {
 public:
  Started(const std::string& program, const std::vector<std::string>& args,
          const RunOptions& options);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  int pid() const { return pid_; }
  // Waits for the end of the run.
  RunResult Wait();
  // The same, for at most milliseconds: a run still going then is killed (SIGKILL, so that its
  // exit code says 137), and a run that would wait for ever fails its test instead of hanging it.
  RunResult WaitAtMost(int milliseconds);

 private:
  TempDir io_;
  int pid_ = -1;
};

// True when the system lists its file locks in /proc/locks.
bool FileLocksListed();
// Waits until process pid holds an flock lock on directory, at most timeoutMs milliseconds;
// true when it does. Looks at /proc/locks only, so that the waiting takes no lock itself.
bool WaitForDirectoryLock(int pid, const std::string& directory, int timeoutMs);

// The host the programs under test were built for. KV_TEST_HOST=wine in the environment: the
// Windows programs, named by KV_TEST_VETTRIX and KV_TEST_MSH, run through wine (WINE, or
// "wine"), and their console text is given as the Linux host writes it (CR LF as LF, the
// OEM box rule as U+2500), so that the same assertions hold; a test that cannot hold on
// Windows says why and skips (SKIP_ON_WINDOWS).
bool OnWindows();
#define SKIP_ON_WINDOWS(reason)                                       \
  do {                                                                \
    if (::e2e::OnWindows()) GTEST_SKIP() << "on Windows: " << reason; \
  } while (false)

// The built programs (on Windows the .exe files named in the environment).
std::string VettrixPath();
std::string MshPath();
// The programs of the Linux build, whichever host is under test.
std::string LinuxVettrixPath();
std::string LinuxMshPath();
// vettrix with the steps of a repair's replace open to a test (KV_STOP_AT, see its source).
std::string VettrixWithStopsPath();

// True when the programs under test run under an emulator (KV_E2E_EMULATOR, see Run): a test
// that starts a program by a command line of its own, or whose limits the emulator's own
// memory would count in, skips.
bool UnderEmulator();

// Runs of a program under an address-space limit (ulimit -v), taken in rising order of the
// limit: tells those in which the program never began. Below some limit the loader cannot map
// the program or a library of it (exit code 127, the loader's words on standard error); below
// a lower one the kernel cannot map the program and its loader at all and, past the point of
// no return of the exec, ends the process with SIGSEGV before a line of the program ran. Such
// a SIGSEGV is told from a fault of the program by its place alone: only while no lower limit
// has let the loader speak or the program run.
class RunsUnderRisingLimits {
 public:
  bool NeverStarted(const RunResult& run);

 private:
  bool loaderOrProgramRan_ = false;
};

// True when faketime is installed.
bool FakeTimeAvailable();

// The output as a terminal would show it, one string per screen row: a carriage return goes
// back to column 1 and what follows overwrites, a line feed ends the row, and the ANSI
// clear-screen sequences are dropped.
std::vector<std::string> ScreenLines(std::string_view output);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
// Names in the directory (not "." or ".."), sorted.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace e2e
