#include "tests/e2e_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kv-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore permissions a test may have taken away so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory only when it is next incremented, so access restored here
    // comes in time. is_directory follows links, hence the second test: without it a link would
    // change permissions outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

namespace {

// The Windows console's text as the Linux host writes it: CR LF as LF, and the box rule of
// the OEM code pages (196) as U+2500.
std::string AsLinuxConsoleText(std::string_view text) {
  std::string linux;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped. A lone CR stays, since ScreenLines needs it to go
    // back to the start of a row.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\xC4') {
      linux += "\u2500";
    } else {
      linux += text[i];
    }
  }
  return linux;
}

// A quote inside the word closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  RunResult result = Started(program, args, options).Wait();
  // Under a loaded machine wine itself now and then fails to start a program: exit code 1 and
  // not a byte written, which neither program ever ends with (each writes its banner or its
  // failure first). Such a start did not run the program, and is tried once more.
  if (OnWindows() && result.exitCode == 1 && result.output.empty()) {
    std::fprintf(stderr, "wine did not start %s (exit code 1, nothing written; %s): once more\n",
                 program.c_str(), result.errors.c_str());
    result = Started(program, args, options).Wait();
  }
  return result;
}

Started::Started(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options) {
  // Standard input, output and error go through files so that no pipe can fill up.
  const TempDir& io = io_;
  WriteFile(io / "in", options.input);
  std::string script;
  // Setup lines run in the very shell that then execs the program, so an unset or a changed limit
  // still holds for it.
  for (const std::string& line : options.shellSetup) script += line + "\n";
  if (!options.fakeTime.empty()) {
    // faketime preloads its library, which AddressSanitizer would otherwise refuse.
    script += "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"\n";
  }
  // exec keeps the shell's process id, so signals sent to pid() and the lock owner looked for
  // reach the program and not a waiting shell.
  script += "exec ";
  if (!options.fakeTime.empty()) script += "faketime " + ShellQuote(options.fakeTime) + " ";
  if (OnWindows() && program.ends_with(".exe")) {
    const char* wine = std::getenv("WINE");
    script +=
        "env WINEDEBUG=-all " + ShellQuote(wine != nullptr && *wine != '\0' ? wine : "wine") + " ";
  }
  // A build for another processor runs its programs under the emulator that CI names here
  // (qemu-user), as the test binaries themselves run under it.
  if (const char* emulator = std::getenv("KV_E2E_EMULATOR"); emulator != nullptr && *emulator) {
    // Left unquoted, so the shell splits the value and it may carry options of its own.
    script += std::string(emulator) + " ";
  }
  script += "\"$@\"";
  // The word sh after the script becomes $0; program and args become "$@", which passes each on
  // unchanged, spaces and quotes included.
  std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh", program};
  argv.insert(argv.end(), args.begin(), args.end());

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A failed setup shows up as exit code 126 and a failed execv as 127. _exit avoids flushing
    // stdio buffers copied from the test process.
    if (chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    int in = open((io / "in").c_str(), O_RDONLY);
    int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The program gets standard input, output and error only, whatever the test runner has
    // open.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    signal(SIGPIPE, SIG_DFL);
    // The signals that end a run act as from a terminal's shell, however the tests were
    // started (a background job ignores INT and QUIT, nohup HUP): a test that wants one
    // ignored says so in its shell setup.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int ends : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      signal(ends, SIG_DFL);
      sigaddset(&ending, ends);
    }
    // A blocked signal mask survives exec just as ignored signals do, so resetting the handlers
    // alone would not be enough.
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    // putenv keeps the pointer it is given, hence the copy. These are set before the shell starts,
    // so a setup line that unsets the same variable wins.
    for (const std::string& setting : options.environment) putenv(strdup(setting.c_str()));
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    execv("/bin/sh", raw.data());
    _exit(127);
  }
  pid_ = pid;
}

// Kills and reaps a child nobody waited for, for instance after a failed assertion. SIGKILL also
// ends a stopped process.
Started::~Started() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// To be called once: afterwards pid_ is -1, which wait4 would take to mean any child.
RunResult Started::Wait() {
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  RunResult result;
  // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadFile(io_ / "out");
  if (OnWindows()) result.output = AsLinuxConsoleText(result.output);
  result.errors = ReadFile(io_ / "err");
  result.maxResidentKiB = usage.ru_maxrss;
  return result;
}

// A run still going at the deadline is killed, so its result normally shows exit code 137 along
// with what it had written so far.
RunResult Started::WaitAtMost(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Looked at, not reaped: Wait takes the run's end and its resource use.
    siginfo_t ended{};
    // With WNOHANG, waitid also returns 0 when nothing has ended; si_pid then stays 0, so it has
    // to be compared.
    if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid_) {
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Wait();
}

bool FileLocksListed() { return access("/proc/locks", R_OK) == 0; }

// Polls without a pause, so that a briefly held lock is less easily missed. False means the
// directory cannot be examined or the time ran out.
bool WaitForDirectoryLock(int pid, const std::string& directory, int timeoutMs) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    std::istringstream locks(ReadFile("/proc/locks"));
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, type, advisory, access, file;
      long owner = 0;
      // A process still waiting for a lock is listed with "->" before the type, which shifts the
      // fields; owner then fails to parse and the line is skipped.
      if (!(fields >> number >> type >> advisory >> access >> owner >> file)) continue;
      // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10955017 0 EOF": the device as major:minor in
      // hexadecimal, then the inode.
      if (type == "FLOCK" && owner == pid) {
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        // In the example above, fe:00 reads as major 254, minor 0. The device must match too, as
        // inode numbers repeat across file systems.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &devMajor, &devMinor, &inode) == 3 &&
            devMajor == major(info.st_dev) && devMinor == minor(info.st_dev) &&
            inode == info.st_ino) {
          return true;
        }
      }
    }
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool OnWindows() {
  const char* host = std::getenv("KV_TEST_HOST");
  return host != nullptr && std::string_view(host) == "wine";
}

namespace {

// The variable counts on Windows only; unset or empty, it gives way to the built path.
std::string ProgramPath(const char* variable, const char* built) {
  const char* named = OnWindows() ? std::getenv(variable) : nullptr;
  return named != nullptr && *named != '\0' ? named : built;
}

}  // namespace

std::string LinuxVettrixPath() { return KV_VETTRIX_PATH; }
std::string LinuxMshPath() { return KV_MSH_PATH; }
std::string VettrixPath() { return ProgramPath("KV_TEST_VETTRIX", KV_VETTRIX_PATH); }
std::string MshPath() { return ProgramPath("KV_TEST_MSH", KV_MSH_PATH); }
std::string VettrixWithStopsPath() { return KV_VETTRIX_WITH_STOPS_PATH; }

bool RunsUnderRisingLimits::NeverStarted(const RunResult& run) {
  const bool killedByTheKernel =
      run.exitCode == 128 + SIGSEGV && run.output.empty() && run.errors.empty();
  if (killedByTheKernel && !loaderOrProgramRan_) return true;
  loaderOrProgramRan_ = true;
  return run.exitCode == 127 && run.output.empty();
}

bool UnderEmulator() {
  const char* emulator = std::getenv("KV_E2E_EMULATOR");
  return emulator != nullptr && *emulator != '\0';
}

bool FakeTimeAvailable() { return system("command -v faketime >/dev/null 2>&1") == 0; }

// Replays the text as a terminal would: after CR, new characters overwrite the old, so "abc\rX"
// gives "Xbc". Escape sequences are dropped without moving the column.
std::vector<std::string> ScreenLines(std::string_view output) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t column = 0;
  // True while a row has received something since the last LF, so "a" and "a\n" both give one row
  // and trailing escapes add none.
  bool open = false;
  for (std::size_t i = 0; i < output.size(); ++i) {
    char c = output[i];
    if (c == '\x1b') {
      // ESC [ ... letter
      std::size_t j = i + 1;
      if (j < output.size() && output[j] == '[') {
        ++j;
        while (j < output.size() && !std::isalpha(static_cast<unsigned char>(output[j]))) ++j;
      }
      i = j;
      continue;
    }
    open = true;
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.push_back(row);
      row.clear();
      column = 0;
      open = false;
    } else {
      if (column < row.size()) {
        row[column] = c;
      } else {
        row += c;
      }
      ++column;
    }
  }
  if (open) rows.push_back(row);
  return rows;
}

// A file that cannot be opened reads as empty, so a test can take a log's contents before the log
// exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// lstat does not follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace e2e
