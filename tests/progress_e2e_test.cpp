// The totals line is vettrix's progress display. Off a terminal each base file's totals line
// is written once, with the counts that stand when something else is written next; on a
// terminal it is redrawn at most every 50 ms. Either way the screen, rendered as a terminal
// renders it, is the one that drawing it for every line gives: after runs that end normally,
// and after runs that end part-way through a base file, with all processors and with one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/posix/pseudo_terminal_test_support.h"
#include "tests/e2e_support.h"

namespace {

using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-1999 10:15:00 XX10";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
const std::string Faulty = "XYZ file.zip \"\" 0 2:345 2:345/6";

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Totals(int lines, int sessions, int files, int errors) {
  auto pad = [](int n) {
    std::string text = std::to_string(n);
    if (text.size() < 6) text.append(6 - text.size(), ' ');
    return text;
  };
  return " Lines : " + pad(lines) + " Sessions : " + pad(sessions) + " Files : " + pad(files) +
         " Errors : " + pad(errors);
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// What is written after the two banner lines (their text is checked elsewhere).
std::string AfterBanner(const std::string& output) {
  const std::size_t first = output.find('\n');
  const std::size_t second = first == std::string::npos ? first : output.find('\n', first + 1);
  if (second == std::string::npos) {
    ADD_FAILURE() << "no banner in:\n" << output;
    return output;
  }
  return output.substr(second + 1);
}

// One base file's header, as written.
std::string Header(const std::string& shownName) {
  return "\nChecking base : " + shownName + "\n\n";
}

// A base file checked to its end, as written off a terminal: its totals line once.
std::string Checked(const std::string& shownName, const std::string& totals) {
  return Header(shownName) + "\r" + totals + "\n\nBase check complete.\n";
}

enum class Processors { All, One };

class Progress : public ::testing::TestWithParam<Processors> {
 protected:
  void SetUp() override {
    if (GetParam() == Processors::One && std::system("command -v taskset >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "taskset is not installed";
    }
    WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir_ / "bases");
  }

  void Base(const std::string& name, const Lines& lines) {
    WriteFile(dir_ / ("bases/" + name), Crlf(lines));
  }

  std::vector<std::string> ShellSetup() const {
    if (GetParam() == Processors::One) return {"taskset -pc 0 $$ >/dev/null"};
    return {};
  }

  // vettrix with its output to a file.
  RunResult ToFile(const Lines& args) {
    return e2e::Run(e2e::VettrixPath(), args,
                    {.workingDirectory = dir_.path(), .shellSetup = ShellSetup()});
  }

  // vettrix on a pseudo-terminal of its own: what the terminal was sent, as script gives it.
  RunResult OnTerminal(const Lines& args) {
    // The Windows program goes through wine inside the terminal, as Run would start it.
    std::string command = e2e::OnWindows() ? "env WINEDEBUG=-all wine " : "";
    command += ShellQuote(e2e::VettrixPath());
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    return e2e::Run("script", {"-qfec", command, "/dev/null"},
                    {.workingDirectory = dir_.path(), .shellSetup = ShellSetup()});
  }

  static bool HaveScript() { return std::system("command -v script >/dev/null 2>&1") == 0; }

  // Both runs: the bytes written to a file, and the screen on a terminal, against the same
  // screen.
  void ExpectRun(const Lines& args, int exitCode, const std::string& written) {
    const RunResult toFile = ToFile(args);
    EXPECT_EQ(toFile.exitCode, exitCode);
    EXPECT_EQ(AfterBanner(toFile.output), written);
    const Lines screen = ScreenLines(AfterBanner(toFile.output));
    if (!HaveScript()) {
      std::cout << "script (util-linux) is not installed: the terminal runs are left out\n";
      return;
    }
    if (e2e::OnWindows()) {
      std::cout << "on Windows: wine draws a console of its own on a terminal, so the terminal "
                   "runs are left out\n";
      return;
    }
    SKIP_WITHOUT_PSEUDO_TERMINAL();  // the run to a file above still counts
    const RunResult onTerminal = OnTerminal(args);
    EXPECT_EQ(onTerminal.exitCode, exitCode);
    EXPECT_EQ(ScreenLines(AfterBanner(onTerminal.output)), screen) << onTerminal.output;
  }

  TempDir dir_;
};

TEST_P(Progress, ARunThatEndsNormallyWritesEachTotalsLineOnceWithItsFinalCounts) {
  Base("01_1999.kvb", {Session, Clean, "", Clean, "; comment", Faulty, Clean});
  Base("02_1999.kvb", {"   ", "; nothing to count"});
  Base("03_1999.kvb", {Session, Clean, Session, Clean});
  ExpectRun({"/A"}, 0,
            Checked("BASES\\01_1999.KVB", Totals(7, 1, 4, 4)) +
                Checked("BASES\\02_1999.KVB", Totals(2, 0, 0, 0)) +
                Checked("BASES\\03_1999.KVB", Totals(4, 2, 2, 0)));
  ExpectRun({"bases/03_1999.kvb"}, 0, Checked("BASES/03_1999.KVB", Totals(4, 2, 2, 0)));
}

TEST_P(Progress, AFatalErrorPartWayThroughAFileFollowsTheTotalsLineOfItsLine) {
  // The check log cannot be opened at the first fault, in line 5 of the second file.
  Base("01_1999.kvb", {Session, Clean, Clean});
  Base("02_1999.kvb", {Session, Clean, Clean, Clean, Faulty, Clean, Clean});
  Base("03_1999.kvb", {Session, Faulty});
  std::filesystem::create_directory(dir_ / "vettrix.log");
  ExpectRun({"/A"}, 1,
            Checked("BASES\\01_1999.KVB", Totals(3, 1, 2, 0)) + Header("BASES\\02_1999.KVB") +
                "\r" + Totals(5, 1, 3, 0) +
                "\nERROR:1  in file BASES\\02_1999.KVB  in line 5\n"
                "ERROR code mean: Can't open file \"vettrix.log\"\n\n");
}

TEST_P(Progress, ARunTimeErrorPartWayThroughAFileGetsARowAfterTheTotalsLineOfItsLine) {
  SKIP_ON_WINDOWS(
      "a device that fails every write (/dev/full) is the POSIX host's: the Windows host refuses "
      "every device but NUL");
  // The check log cannot be written at the first fault, in line 5 of the second file.
  Base("01_1999.kvb", {Session, Clean, Clean});
  Base("02_1999.kvb", {Session, Clean, Clean, Clean, Faulty, Clean, Clean});
  Base("03_1999.kvb", {Session, Faulty});
  std::filesystem::create_symlink("/dev/full", dir_ / "vettrix.log");
  ExpectRun({"/A"}, 101,
            Checked("BASES\\01_1999.KVB", Totals(3, 1, 2, 0)) + Header("BASES\\02_1999.KVB") +
                "\r" + Totals(5, 1, 3, 0) + "\nRuntime error 101 closing vettrix.log\n");
}

TEST_P(Progress, ALongRunDrawsATerminalAtMostEvery50Milliseconds) {
  SKIP_ON_WINDOWS("wine draws a console of its own on a terminal, redrawn as it sees fit");
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  // Enough lines for a run of some tenths of a second on one processor.
  Lines lines = {Session};
  for (int i = 0; i < 200'000; ++i) lines.push_back(Clean);
  Base("01_1999.kvb", lines);
  Base("02_1999.kvb", lines);

  const auto start = std::chrono::steady_clock::now();
  const RunResult run = OnTerminal({"/A"});
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(run.exitCode, 0);
  // Each 50 ms gets one drawing at most, and each file one with its final counts.
  EXPECT_LE(Count(run.output, "\r Lines : "), static_cast<std::size_t>(took.count() / 50 + 2 + 2))
      << took.count() << " ms";
  const Lines screen = ScreenLines(AfterBanner(run.output));
  const Lines expected = ScreenLines(Checked("BASES\\01_1999.KVB", Totals(200001, 1, 200000, 0)) +
                                     Checked("BASES\\02_1999.KVB", Totals(200001, 1, 200000, 0)));
  EXPECT_EQ(screen, expected);

  const RunResult toFile = ToFile({"/A"});
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(Count(toFile.output, "\r Lines : "), 2u);
  EXPECT_EQ(ScreenLines(AfterBanner(toFile.output)), expected);
}

INSTANTIATE_TEST_SUITE_P(Processors, Progress, ::testing::Values(Processors::All, Processors::One),
                         [](const ::testing::TestParamInfo<Processors>& info) {
                           return info.param == Processors::All ? "AllProcessors" : "OneProcessor";
                         });

}  // namespace
