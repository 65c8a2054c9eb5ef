#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Support for the end-to-end tests: a fresh temporary directory per test, running a built
// program in it, and reading what it left.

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

// The same in two halves, for a test that acts while the program runs (pid: its process; the
// shell that starts it execs it).
struct Started {
  int pid = -1;
  std::unique_ptr<TempDir> io;
};
Started Start(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);
RunResult Wait(Started& started);

// The built programs.
std::string VettrixPath();
std::string MshPath();
// vettrix with the steps of a repair's replace open to a test (KV_STOP_AT, see its source).
std::string VettrixWithStopsPath();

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
