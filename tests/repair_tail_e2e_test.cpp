// The repair (/F) of a base whose text an end-of-file mark (Ctrl-Z) ends before the file does:
// every byte from the mark on stays in the repaired base as it was, and one line says so
// unless they are the padding of an old DOS file.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";
const std::string OtherLine = "XYZ other.zip \"Other\" 1 2:345/6 2:345/6\r\n";
// A description that holds the arrow of the DOS code page: the byte 26.
const std::string ArrowFront = "XYZ arrow.zip \"Press ";
const std::string ArrowBack = "\x1a to go\" 2048 2:345/6 2:345/6.7\r\n";
const std::string AfterArrow = ArrowBack + NullLine + OtherLine;
const std::string WithArrow = Session + NullLine + ArrowFront + AfterArrow;
const std::string WithArrowRepaired = Session + RepairedNullLine + ArrowFront + AfterArrow;

struct Bases {
  TempDir dir;
  Bases() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
  }
  std::string Base(const std::string& name = "04_1999.kvb") const {
    return dir / ("bases/" + name);
  }
  e2e::RunResult Run(const std::vector<std::string>& args, const std::string& stopAt = {}) const {
    e2e::RunOptions options{.workingDirectory = dir.path()};
    if (!stopAt.empty()) options.environment.push_back("KV_STOP_AT=" + stopAt);
    return e2e::Run(stopAt.empty() ? e2e::VettrixPath() : e2e::VettrixWithStopsPath(), args,
                    options);
  }
  std::vector<std::string> Listing() const { return e2e::ListDirectory(dir / "bases"); }
};

bool Shows(const e2e::RunResult& run, const std::string& line) {
  for (const std::string& row : e2e::ScreenLines(run.output)) {
    if (row == line) return true;
  }
  return false;
}

bool ShowsTheMark(const e2e::RunResult& run) {
  return run.output.find("end-of-file mark") != std::string::npos;
}

std::string TailLine(std::size_t bytes) {
  return "BASES\\04_1999.kvb holds " + std::to_string(bytes) +
         " bytes after its end-of-file mark (Ctrl-Z), copied as they are and not checked";
}

TEST(RepairTail, TheRecordsAfterACtrlZInADescriptionStayInTheRepairedBase) {
  Bases bases;
  WriteFile(bases.Base(), WithArrow);
  // The check reads as DOS did: the text before the byte is the last line, and says no more.
  auto check = bases.Run({"/A"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_FALSE(ShowsTheMark(check)) << check.output;
  EXPECT_TRUE(Shows(check, " Lines : 3      Sessions : 1      Files : 2      Errors : 4     "))
      << check.output;

  for (const char* quiet : {"", "--quiet"}) {
    SCOPED_TRACE(quiet);
    WriteFile(bases.Base(), WithArrow);
    std::filesystem::remove(bases.Base("04_1999.kvx"));
    std::vector<std::string> args = {"/A", "/F"};
    if (*quiet != '\0') args.emplace_back(quiet);
    auto repair = bases.Run(args);
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    EXPECT_EQ(ReadFile(bases.Base()), WithArrowRepaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), WithArrow);
    EXPECT_TRUE(Shows(repair, TailLine(AfterArrow.size() - 1))) << repair.output;
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
}

TEST(RepairTail, TheLineBeforeTheMarkIsRepairedAndTheMarkAndPaddingKeptWithoutALine) {
  const struct {
    const char* what;
    std::string base;
    std::string repaired;
  } cases[] = {
      {"a mark after the last line", Session + NullLine + "\x1a",
       Session + RepairedNullLine + "\x1a"},
      {"marks, CR and LF", Session + NullLine + "\x1a\x1a\r\n\x1a\n",
       Session + RepairedNullLine + "\x1a\x1a\r\n\x1a\n"},
      {"a last line ended by the mark", Session + NullLine.substr(0, NullLine.size() - 2) + "\x1a",
       Session + RepairedNullLine.substr(0, RepairedNullLine.size() - 2) + "\x1a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bases bases;
    WriteFile(bases.Base(), c.base);
    auto repair = bases.Run({"/A", "/F"});
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    EXPECT_EQ(ReadFile(bases.Base()), c.repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), c.base);
    EXPECT_FALSE(ShowsTheMark(repair)) << repair.output;
  }
}

// Bytes given as parts, each repeated: a large file without holding it, since the programs
// started by the test begin as copies of it and would count its memory as theirs.
struct Part {
  std::string bytes;
  std::size_t times = 1;
};
using Parts = std::vector<Part>;

void WriteParts(const std::string& path, const Parts& parts) {
  std::ofstream out(path, std::ios::binary);
  for (const Part& part : parts) {
    for (std::size_t i = 0; i < part.times; ++i) out << part.bytes;
  }
  ASSERT_TRUE(out.good());
}

// Whether the file holds the parts' bytes and no more.
bool Holds(const std::string& path, const Parts& parts) {
  std::ifstream in(path, std::ios::binary);
  std::string got;
  for (const Part& part : parts) {
    got.resize(part.bytes.size());
    for (std::size_t i = 0; i < part.times; ++i) {
      if (!in.read(got.data(), static_cast<std::streamsize>(got.size())) || got != part.bytes) {
        return false;
      }
    }
  }
  return in.peek() == std::ifstream::traits_type::eof();
}

// The size of the parts' bytes.
std::size_t SizeOf(const Parts& parts) {
  std::size_t size = 0;
  for (const Part& part : parts) size += part.bytes.size() * part.times;
  return size;
}

// A tail of many blocks after the mark (20 MiB, more than a run may take), as a base that a program
// wrote past its end can have.
const Parts LargeTail = {{"\x1a"}, {NullLine, (20u << 20) / NullLine.size()}};

Parts Joined(Parts parts, const Parts& more) {
  parts.insert(parts.end(), more.begin(), more.end());
  return parts;
}

// A run over a large base takes little memory: a tail is carried, and a copy proven, in
// pieces.
void ExpectConstantMemory(const e2e::RunResult& run) {
  // A sanitizer's own memory would count in the peak.
#if !defined(KV_SANITIZED)
  // So would the emulator's.
  if (!e2e::UnderEmulator()) {
    EXPECT_LT(run.maxResidentKiB, 16 * 1024) << "peak memory in KiB";
  }
#else
  (void)run;
#endif
}

TEST(RepairTail, ALargeTailIsCopiedInPiecesAndRecordsAppendedAfterItAsTheyCame) {
  SKIP_ON_WINDOWS("the test build's append comes through a POSIX call");
  // The records that the informer appends while the copy takes the base's place follow the
  // tail: after the mark they are no lines, and nothing in them is repaired.
  const Part late{"XYZ late.zip \"Came late\" 1 2:345/6 2:345/6\r\n"};
  Bases bases;
  WriteParts(bases.Base(), Joined({{Session}, {NullLine}}, LargeTail));
  auto repair = bases.Run({"/A", "/F"}, "checked:APPEND");
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(
      Holds(bases.Base(), Joined(Joined({{Session}, {RepairedNullLine}}, LargeTail), {late})));
  EXPECT_TRUE(
      Holds(bases.Base("04_1999.kvx"), Joined(Joined({{Session}, {NullLine}}, LargeTail), {late})));
  EXPECT_TRUE(Shows(repair, TailLine(SizeOf(LargeTail) - 1 + late.bytes.size()))) << repair.output;
  ExpectConstantMemory(repair);
}

TEST(RepairTail, AMarkInARecordAppendedLateEndsItsLinesAsOneInTheBaseDoes) {
  SKIP_ON_WINDOWS("the test build's append comes through a POSIX call");
  Bases bases;
  WriteFile(bases.Base(), Session + NullLine);
  auto repair = bases.Run({"/A", "/F"}, "checked:APPEND-MARK");
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  const std::string after = "\x1a\" \"\" 2:345/6\r\n";
  EXPECT_EQ(ReadFile(bases.Base()),
            Session + RepairedNullLine + "XYZ mark.zip \"No Desc\" 3 \"" + after);
  EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")),
            Session + NullLine + "XYZ mark.zip \"\" 3 \"" + after);
  EXPECT_TRUE(Shows(repair, TailLine(after.size() - 1))) << repair.output;
}

TEST(RepairTail, ARepairKilledInTheTailIsClearedAwayAndDoneByTheNext) {
  SKIP_ON_WINDOWS("SIGKILL reaches wine's loader, not the Windows program");
  const Parts base = Joined({{WithArrow}}, LargeTail);
  const Parts repaired = Joined({{WithArrowRepaired}}, LargeTail);
  Bases bases;
  WriteParts(bases.Base(), base);
  ASSERT_EQ(bases.Run({"/A", "/F"}, "copy-written:KILL").exitCode, 128 + SIGKILL);
  ASSERT_EQ(bases.Listing().size(), 3u);
  const std::string copy = bases.Listing()[0];
  EXPECT_TRUE(Holds(bases.Base(copy), repaired));
  // The copy is proven what a repair wrote of the base, reading both once, in pieces.
  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(Shows(repair, "Removed BASES\\" + copy +
                                ", an unfinished repaired copy, left by an interrupted repair"))
      << repair.output;
  EXPECT_TRUE(Holds(bases.Base(), repaired));
  EXPECT_TRUE(Holds(bases.Base("04_1999.kvx"), base));
  EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  ExpectConstantMemory(repair);
}

}  // namespace
