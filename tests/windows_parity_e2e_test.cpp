// The Windows programs against the Linux ones on the same files: the same screen, the same
// logs, the same files left and the same exit code. Run when the Windows programs are under
// test (KV_TEST_HOST=wine, make test-windows).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using Lines = std::vector<std::string>;

// A copy of the examples in a fresh directory.
void CopyExamples(const TempDir& dir) {
  std::filesystem::copy(KV_EXAMPLES_DIR, dir.path(), std::filesystem::copy_options::recursive);
}

// Every file under dir with its bytes, by name.
std::vector<std::pair<std::string, std::string>> Files(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(std::filesystem::relative(entry.path(), dir).string(),
                       ReadFile(entry.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The time of a run as a log's header writes it, "at 25-Dec-2026, 13:05:09": "#" stands for a
// digit, "@" for a letter.
constexpr std::string_view kRunTime = "at ##-@@@-####, ##:##:##";

bool RunTimeAt(std::string_view text, std::size_t at) {
  if (text.size() - at < kRunTime.size()) return false;
  for (std::size_t i = 0; i < kRunTime.size(); ++i) {
    const char c = text[at + i];
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const char wanted = kRunTime[i];
    if (wanted == '#' ? !digit : wanted == '@' ? !letter : c != wanted) return false;
  }
  return true;
}

// text with every run time in it written "at <time>"; count gets how many there were.
std::string WithoutRunTimes(std::string_view text, int& count) {
  std::string out;
  count = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (RunTimeAt(text, at)) {
      out += "at <time>";
      at += kRunTime.size();
      ++count;
    } else {
      out += text[at++];
    }
  }
  return out;
}

class WindowsParity : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::OnWindows()) {
      GTEST_SKIP() << "compares the Windows programs with the Linux ones: run by make "
                      "test-windows (KV_TEST_HOST=wine)";
    }
    CopyExamples(linux_);
    CopyExamples(windows_);
  }
  TempDir linux_;
  TempDir windows_;
};

TEST_F(WindowsParity, VettrixOnTheExamplesGivesTheSameScreenLogAndExitCode) {
  const RunResult onLinux =
      e2e::Run(e2e::LinuxVettrixPath(), {"/A"}, {.workingDirectory = linux_.path()});
  const RunResult onWindows =
      e2e::Run(e2e::VettrixPath(), {"/A"}, {.workingDirectory = windows_.path()});
  EXPECT_EQ(onWindows.exitCode, onLinux.exitCode);
  Lines linuxScreen = ScreenLines(onLinux.output);
  Lines windowsScreen = ScreenLines(onWindows.output);
  ASSERT_GE(linuxScreen.size(), 3u) << onLinux.output;
  ASSERT_GE(windowsScreen.size(), 3u) << onWindows.output;
  // The second row names the system and the compiler that built the program, other ones.
  EXPECT_EQ(windowsScreen[1].rfind("Vettrix base checker for Windows, built with ", 0), 0u)
      << windowsScreen[1];
  EXPECT_EQ(linuxScreen[1].rfind("Vettrix base checker for Linux, built with ", 0), 0u)
      << linuxScreen[1];
  windowsScreen.erase(windowsScreen.begin() + 1);
  linuxScreen.erase(linuxScreen.begin() + 1);
  EXPECT_EQ(windowsScreen, linuxScreen);
  EXPECT_EQ(onWindows.errors, "");
  EXPECT_FALSE(ReadFile(linux_ / "vettrix.log").empty());
  EXPECT_EQ(Files(windows_.path()), Files(linux_.path()));  // the check log among them
}

TEST_F(WindowsParity, MshOnACopyOfTheExamplesBasesGivesTheSameScreenLogFilesAndExitCode) {
  const e2e::RunOptions inLinux{.workingDirectory = linux_.path()};
  const e2e::RunOptions inWindows{.workingDirectory = windows_.path()};
  const RunResult onLinux = e2e::Run(e2e::LinuxMshPath(), {"bases", "mm_yyyy", "yyyy_mm"}, inLinux);
  const RunResult onWindows = e2e::Run(e2e::MshPath(), {"bases", "mm_yyyy", "yyyy_mm"}, inWindows);
  EXPECT_EQ(onWindows.exitCode, onLinux.exitCode);
  EXPECT_EQ(onLinux.exitCode, 0) << onLinux.output;
  EXPECT_EQ(ScreenLines(onWindows.output), ScreenLines(onLinux.output));
  EXPECT_EQ(e2e::ListDirectory(windows_ / "bases"), e2e::ListDirectory(linux_ / "bases"));
  // The log's header holds the time of its run.
  const std::string linuxLog = ReadFile(linux_ / "msh.log");
  int linuxTimes = 0;
  int windowsTimes = 0;
  const std::string linuxLogTimeless = WithoutRunTimes(linuxLog, linuxTimes);
  EXPECT_EQ(WithoutRunTimes(ReadFile(windows_ / "msh.log"), windowsTimes), linuxLogTimeless);
  EXPECT_EQ(linuxTimes, 1) << linuxLog;
  EXPECT_EQ(windowsTimes, 1);
}

}  // namespace
