// vettrix --files against input that would never end: a configuration that includes itself
// under another spelling, a variable that doubles itself, a NUL byte in a line, and an area
// file that keeps growing while it is read.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-2026 10:15:00 XX10";

class AreaBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "bases");
    std::filesystem::create_directories(dir / "fido/sub");
    std::filesystem::create_directories(dir / "fido/files/grow");
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
  }

  RunResult Vettrix(const Lines& args) {
    return e2e::Run(e2e::VettrixPath(), args, {.workingDirectory = dir.path()});
  }

  TempDir dir;
};

TEST_F(AreaBoundsTest, AConfigurationWithoutBoundsIsRefusedAtOnceNamingFileAndLine) {
  WriteFile(dir / "bases/04_2026.kvb", Session + "\r\n");
  // A megabyte of comments before each include, as a file that grows with every nesting.
  const std::string comments = "# " + std::string(1024 * 1024, 'c') + "\n";
  WriteFile(dir / "fido/dot", comments + "include ./dot\n");
  WriteFile(dir / "fido/up", comments + "include sub/../up\n");
  std::string doubling = "set A=12345678\n";
  for (int line = 0; line < 39; ++line) doubling += "set A=[A][A]\n";
  WriteFile(dir / "fido/doubling", doubling);
  constexpr char kNul[] = "FileArea A fido/files/grow\nFileArea B fido/a\0b\n";
  WriteFile(dir / "fido/zerobyte", std::string(kNul, sizeof kNul - 1));
  const struct {
    const char* config;
    std::string line;
  } cases[] = {
      {"fido/dot", "vettrix: fido/dot:2: include fido/./dot: included again from within itself"},
      {"fido/up", "vettrix: fido/up:2: include fido/sub/../up: included again from within itself"},
      {"fido/doubling",
       "vettrix: fido/doubling:14: the line is longer than 64 KiB with its variables replaced"},
      {"fido/zerobyte", "vettrix: fido/zerobyte:2: the line holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = Vettrix({"/A", "--files", std::string("--areas=") + c.config});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.exitCode, 64) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find(c.line + "\n"), std::string::npos) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("Checking base"), std::string::npos);
    EXPECT_FALSE(e2e::Exists(dir / "vettrix.log"));
    EXPECT_LT(took, std::chrono::seconds(10));
#if !defined(__SANITIZE_ADDRESS__)
    // The file read once, not once for every nesting.
    if (!e2e::OnWindows()) {
      EXPECT_LT(run.maxResidentKiB, 64 * 1024) << run.maxResidentKiB;
    }
#endif
  }
}

// A writer appends to a recorded file for as long as the test lets it: the check reads the
// file up to the size it had when opened, ends while the writer is still at work, and says
// that the file changed instead of comparing a size or CRC of no one state of it.
TEST_F(AreaBoundsTest, AFileThatKeepsGrowingWhileReadIsReadToItsSizeAndSaidToHaveChanged) {
  const std::string grown = dir / "fido/files/grow/big.bin";
  constexpr std::size_t kStart = 128 * 1024 * 1024;
  WriteFile(grown, std::string(kStart, 'b'));
  WriteFile(dir / "fido/config", "FileArea GROW fido/files/grow\n");
  const std::string line =
      "GROW big.bin \"A file\" " + std::to_string(kStart) + " 2:345/6 2:345/7 0A1B2C3D";
  WriteFile(dir / "bases/04_2026.kvb", Session + "\r\n" + line + "\r\n");

  // The writer appends a piece every millisecond or so for as long as the run goes on, so that
  // the file grows all the while the check reads its 128 MiB (some tens of milliseconds, more
  // where the program starts slowly, as under wine); it stops of itself after 20 s, which a
  // check that reads for as long as the file grows would still be reading.
  std::atomic<bool> stop{false};
  std::atomic<bool> gaveUp{false};  // the writer stopped of itself, the run still going
  std::atomic<int> pieces{0};
  std::thread writer([&] {
    std::ofstream out(grown, std::ios::binary | std::ios::app);
    const std::string piece(64 * 1024, 'g');
    const auto started = std::chrono::steady_clock::now();
    while (!stop) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      out.flush();
      ++pieces;
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) {
        gaveUp = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (pieces < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const RunResult run = Vettrix({"bases/04_2026.kvb", "--files", "--areas=fido/config"});
  const bool endedWhileGrowing = !gaveUp;
  stop = true;
  writer.join();

  EXPECT_TRUE(endedWhileGrowing) << "the file was read for as long as it grew";
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dir / "vettrix.log"),
            "File changed while read  #File: bases/04_2026.kvb  #Line: 2  #Parametr: <BIG.BIN>\r\n"
            "    Line: \"" +
                line + "\"\r\n\r\n");
}

}  // namespace
