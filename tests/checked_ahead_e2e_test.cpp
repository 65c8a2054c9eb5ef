// vettrix /A checks base files ahead of their turn on threads of their own. A run held to one
// processor checks them one after another; both runs must give the same exit code, the same
// console bytes and the same check log, whatever the base files hold.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

// The shell step that holds a run to one processor.
const std::string OneProcessor = "taskset -pc 0 $$ >/dev/null";

bool CanHoldToOneProcessor() {
  return std::system("command -v taskset >/dev/null 2>&1") == 0 &&
         std::system("[ \"$(nproc)\" -gt 1 ]") == 0;
}

// Lines of every kind the checks tell apart, clean and faulty, and lines they pass over.
class BaseLines {
 public:
  explicit BaseLines(unsigned seed) : random_(seed) {}

  std::string Session() {
    static const Lines marks = {"XX10", "XX04", "", "X", "XX5", "AB99", "XXZZ"};
    static const Lines dates = {"20-04-1999", "21-04-1999", "19-04-1999",
                                "31-02-1999", "1-4-99",     "xx"};
    static const Lines times = {"10:15:00", "23:59:59", "24:00:00", "1:2:3", ""};
    std::string line = "------ " + Pick(dates) + " " + Pick(times);
    const std::string mark = Pick(marks);
    if (!mark.empty()) line += " " + mark;
    return line;
  }

  std::string File() {
    static const Lines names = {"file.zip", "a-very-long-name.zip", "F.ARJ", "\"q u\""};
    static const Lines descriptions = {"\"Nice file\"", "\"\"", "plain",
                                       "\"" + std::string(160, 'd') + "\""};
    static const Lines sizes = {"1024", "0", "-1", "-2", "-3", "12x", "99999999999", "$1F"};
    static const Lines addresses = {"2:345/6", "2:345/6.7", "2:345",     "2/345:6",
                                    "x:1/2",   "2:345/6.",  "99999:1/1", "1:2/3.4.5"};
    static const Lines crcs = {"0A1B2C3D", "", "XYZ", "123456789", "ffffffff", "$12"};
    static const Lines dupes = {"", "-$D", "-$X", "D"};
    std::string line = "XYZ " + Pick(names) + " " + Pick(descriptions) + " " + Pick(sizes) + " " +
                       Pick(addresses) + " " + Pick(addresses);
    const std::string crc = Pick(crcs);
    if (!crc.empty()) line += " " + crc + " " + Pick(dupes);
    return line;
  }

  std::string PassedOver() {
    static const Lines lines = {"", "   ", "; a comment", ",,; =", "\t"};
    return Pick(lines);
  }

  // One line of a base file, mostly records.
  std::string Any() {
    const unsigned roll = random_() % 20;
    if (roll < 3) return Session();
    if (roll < 5) return PassedOver();
    if (roll < 6) return File() + " " + std::string(260, 'x');  // cut to 255 when read
    return File();
  }

  // The lines joined with line ends of all three kinds.
  std::string Join(const Lines& lines) {
    static const Lines ends = {"\r\n", "\r\n", "\n", "\r"};
    std::string bytes;
    for (const std::string& line : lines) bytes += line + Pick(ends);
    return bytes;
  }

 private:
  const std::string& Pick(const Lines& lines) { return lines[random_() % lines.size()]; }

  std::mt19937 random_;
};

class CheckedAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanHoldToOneProcessor()) GTEST_SKIP() << "taskset is not installed, or one processor";
    WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir_ / "bases");
  }

  void Base(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / ("bases/" + name), bytes);
  }

  struct Outcome {
    RunResult run;
    std::string log;
  };

  // The run as it is, and the run held to one processor, each from the same old check log.
  std::pair<Outcome, Outcome> RunBoth(const Lines& args, const Lines& shellSetup = {}) {
    std::pair<Outcome, Outcome> both;
    for (Outcome* outcome : {&both.first, &both.second}) {
      if (std::filesystem::is_regular_file(dir_ / "vettrix.log")) {
        WriteFile(dir_ / "vettrix.log", "a log of an earlier run\r\n");
      }
      e2e::RunOptions options{.workingDirectory = dir_.path(), .shellSetup = shellSetup};
      if (outcome == &both.second)
        options.shellSetup.insert(options.shellSetup.begin(), OneProcessor);
      outcome->run = e2e::Run(e2e::VettrixPath(), args, options);
      outcome->log = std::filesystem::is_regular_file(dir_ / "vettrix.log")
                         ? ReadFile(dir_ / "vettrix.log")
                         : "<none>";
    }
    return both;
  }

  // Where two long texts first differ, with a little of each from there.
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "differ at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
  }

  static void ExpectSame(const std::pair<Outcome, Outcome>& both) {
    EXPECT_EQ(both.first.run.exitCode, both.second.run.exitCode);
    EXPECT_EQ(FirstDifference(both.first.run.output, both.second.run.output), "") << "console";
    EXPECT_EQ(FirstDifference(both.first.log, both.second.log), "") << "check log";
  }

  TempDir dir_;
};

TEST_F(CheckedAhead, GivesTheRunOfCheckingOneFileAfterAnother) {
  BaseLines lines(2026);
  // More files than are checked at once. Most begin with a file line without a CRC, a fault
  // only under the writer version of the file before, which the even months end with; two
  // hold no record and pass the version on; one ends in a Ctrl-Z; one has more fault entries
  // than a journal holds before its turn.
  for (int month = 1; month <= 15; ++month) {
    const bool passesOver = month == 5 || month == 11;
    Lines file;
    const int count = month == 7 ? 8000 : 40 + month * 37;
    if (month % 4 == 0) {
      file.push_back(lines.Session());
    } else if (!passesOver) {
      file.push_back("XYZ nocrc.zip \"d\" 1 1:2/3 1:2/3");
    }
    for (int i = 0; i < count; ++i) {
      if (passesOver) {
        file.push_back(lines.PassedOver());
      } else if (month == 7) {
        file.push_back(i % 50 == 0 ? lines.Session() : lines.File());
      } else {
        file.push_back(lines.Any());
      }
    }
    if (!passesOver)
      file.push_back(month % 2 == 0 ? "------ 30-04-1999 10:15:00 XX10"
                                    : "------ 30-04-1999 10:15:00 XX04");
    std::string bytes = lines.Join(file);
    if (month == 9) bytes += "\x1a" + lines.Join({lines.File()});
    char name[16];
    std::snprintf(name, sizeof name, "%02d_2026.kvb", month);
    Base(name, bytes);
  }

  for (const Lines& args : {Lines{"/A"}, Lines{"/A", "/C"}}) {
    SCOPED_TRACE(args.back());
    const auto both = RunBoth(args);
    EXPECT_EQ(both.first.run.exitCode, 0);
    EXPECT_NE(both.first.log.find("Invalid CRC"), std::string::npos);
    ExpectSame(both);
  }
}

TEST_F(CheckedAhead, OnTwoProcessorsGivesTheRunOfCheckingOneFileAfterAnother) {
  if (std::system("[ \"$(nproc)\" -ge 2 ]") != 0) GTEST_SKIP() << "fewer than two processors";
  BaseLines lines(26);
  // The first file is long and full of faults, more than its journal holds before its turn:
  // the thread that checks the second goes on to the files after it meanwhile, whose journals
  // wait for their turns. The last files are short, and the threads run out of files.
  for (int month = 1; month <= 9; ++month) {
    Lines file;
    const int count = month == 1 ? 30000 : 200 + month * 50;
    if (month != 3) file.push_back(lines.Session());
    for (int i = 0; i < count; ++i)
      file.push_back(month == 1 && i % 3 == 0 ? "XYZ f.zip \"\" 0 2:345 2:345/6" : lines.Any());
    char name[16];
    std::snprintf(name, sizeof name, "%02d_2026.kvb", month);
    Base(name, lines.Join(file));
  }
  const std::string twoProcessors = "taskset -pc 0,1 $$ >/dev/null";
  Outcome one, two;
  for (Outcome* outcome : {&one, &two}) {
    std::filesystem::remove(dir_ / "vettrix.log");
    e2e::RunOptions options{.workingDirectory = dir_.path(),
                            .shellSetup = {outcome == &one ? OneProcessor : twoProcessors}};
    outcome->run = e2e::Run(e2e::VettrixPath(), {"/A"}, options);
    outcome->log = ReadFile(dir_ / "vettrix.log");
  }
  EXPECT_EQ(two.run.exitCode, 0);
  // Four entries for each of the first file's 10,000 lines made faulty, and those of the rest.
  std::size_t firstFileEntries = 0;
  for (std::size_t at = two.log.find("#File: BASES\\01_2026.kvb"); at != std::string::npos;
       at = two.log.find("#File: BASES\\01_2026.kvb", at + 1)) {
    ++firstFileEntries;
  }
  EXPECT_GT(firstFileEntries, 40000u);
  ExpectSame({two, one});
}

TEST_F(CheckedAhead, EndsWhereCheckingOneAfterAnotherEnds) {
  BaseLines lines(7);
  const std::string clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
  for (int month = 1; month <= 14; ++month) {
    Lines file = {"------ 20-04-1999 10:15:00 XX10"};
    for (int i = 0; i < 5000; ++i) file.push_back(clean);
    // The first fault of the run is in the sixth file.
    if (month == 6) file.push_back("XYZ file.zip \"\" 0 2:345 2:345/6");
    char name[16];
    std::snprintf(name, sizeof name, "%02d_2026.kvb", month);
    Base(name, lines.Join(file));
  }

  {
    SCOPED_TRACE("the check log cannot be opened at the first fault");
    std::filesystem::create_directory(dir_ / "vettrix.log");
    const auto both = RunBoth({"/A"});
    EXPECT_EQ(both.first.run.exitCode, 1);
    EXPECT_NE(both.first.run.output.find("06_2026.KVB"), std::string::npos);
    EXPECT_EQ(both.first.run.output.find("07_2026.KVB"), std::string::npos);
    ExpectSame(both);
    std::filesystem::remove(dir_ / "vettrix.log");
  }
  {
    SCOPED_TRACE("the console cannot be written");
    const auto both = RunBoth({"/A"}, {"exec >/dev/full"});
    EXPECT_EQ(both.first.run.exitCode, 101);
    EXPECT_EQ(both.second.run.exitCode, 101);
  }
  {
    SCOPED_TRACE("the console fails after some output");
    // A file limit of 512 bytes: the console gets the banner and its first base files out.
    const auto both = RunBoth({"/A"}, {"trap '' XFSZ", "ulimit -f 1"});
    EXPECT_EQ(both.first.run.exitCode, 101);
    EXPECT_EQ(both.second.run.exitCode, 101);
  }
}

}  // namespace
