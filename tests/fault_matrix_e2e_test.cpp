// Both programs under faults and hostile input: each case asserts the exit code, and that no
// base file is lost or changed unless the run completed (and then only as asked).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

// Every file below dir with its bytes (directories as "<dir>"), by relative name.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_directory() ? "<dir>" : ReadFile(entry.path().string());
  }
  return files;
}

const std::string Session = "------ 20-04-1999 10:15:00 XX10\r\n";
const std::string Faulty = "XYZ file.zip \"\" 0 2:345 2:345/6 XYZ -$X\r\n";
const std::string Clean = "XYZ file.zip \"Nice\" 1024 2:345/6 2:345/6.7 0A1B2C3D\r\n";

const std::string LongClean = "XYZ file.zip \"" + std::string(140, 'd') +
                              "\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D " + std::string(100, 'x') +
                              "\r\n";

enum class Expect { Unchanged, Changed };

struct Case {
  const char* name;
  // Makes the files in dir (kvra.ini with BASEPATH bases and bases/ are there already).
  std::function<void(const TempDir& dir)> setUp;
  const char* program;  // "vettrix" or "msh"
  std::vector<std::string> args;
  std::vector<std::string> shellSetup;
  int exitCode;
  Expect bases;
  const char* outputHolds;            // a text the console must show
  const char* outputLacks = nullptr;  // a text it must not show, if any
};

void BaseFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
  WriteFile(dir / ("bases/" + name), bytes);
}

const Case Cases[] = {
    {"check log is a directory",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", Session + Faulty);
       fs::create_directory(d / "vettrix.log");
     },
     "vettrix",
     {"/A"},
     {},
     1,
     Expect::Unchanged,
     "ERROR:1  in file BASES\\04_1999.KVB  in line 2\nERROR code mean: Can't open file "
     "\"vettrix.log\"\n"},
    {"check log on a full disk",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", Session + Faulty);
       fs::create_symlink("/dev/full", d / "vettrix.log");
     },
     "vettrix",
     {"/A"},
     {},
     101,
     Expect::Unchanged,
     "Runtime error 101"},
    {"check log full during a repair",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", Session + Faulty + Clean);
       fs::create_symlink("/dev/full", d / "vettrix.log");
     },
     "vettrix",
     {"/A", "/F"},
     {},
     101,
     Expect::Unchanged,
     "Runtime error 101"},
    {"disk full during a repair",
     [](const TempDir& d) {
       // Long lines: the base file passes the size limit, the console output stays below it.
       std::string big = Session;
       for (int i = 0; i < 60; ++i) big += LongClean;
       BaseFile(d, "04_1999.kvb", big);
     },
     "vettrix",
     {"/A", "/F"},
     {"trap '' XFSZ", "ulimit -f 16"},
     101,
     Expect::Unchanged,
     "Runtime error 101 closing BASES\\04_1999.kvb"},
    {"temporary file left from an earlier repair",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", Session + Faulty);
       BaseFile(d, "04_1999.kvx", "earlier state\r\n");
     },
     "vettrix",
     {"/A", "/F"},
     {},
     5,
     Expect::Unchanged,
     "Runtime error 5"},
    {"base directory missing (checker)",
     [](const TempDir& d) { fs::remove(d / "bases"); },
     "vettrix",
     {"/A"},
     {},
     1,
     Expect::Unchanged,
     "RUXA report: Cannot open file  BASES\\*.kvb : Not Such Directory\n\nERROR:1  in process: "
     "Open base file\nERROR code mean: Can't open base file\n"},
    {"base files that are directories (checker)",
     [](const TempDir& d) { fs::create_directory(d / "bases/04_1999.kvb"); },
     "vettrix",
     {"/A"},
     {},
     0,
     Expect::Unchanged,
     // Passed over as no base at all: the banner, and nothing of the directory.
     "Vettrix for Kavoria ver. 2.10.DPMI",
     "04_1999"},
    {"a named base file that is a directory",
     [](const TempDir& d) { fs::create_directory(d / "bases/04_1999.kvb"); },
     "vettrix",
     {"bases/04_1999.kvb"},
     {},
     0,
     Expect::Unchanged,
     "Vettrix for Kavoria ver. 2.10.DPMI",
     "04_1999"},
    {"NUL bytes and other binary in a base file",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", Session + std::string("\0\x01\xff \"\0\" \x7f", 10) + "\r\n");
     },
     "vettrix",
     {"/A"},
     {},
     0,
     Expect::Unchanged,
     "Base check complete."},
    {"a base file without line ends",
     [](const TempDir& d) { BaseFile(d, "04_1999.kvb", "XYZ file.zip \"\" 1 2:3/4 2:3/4"); },
     "vettrix",
     {"/A"},
     {},
     0,
     Expect::Unchanged,
     " Lines : 1      Sessions : 0      Files : 1"},
    {"a 1 MB single line",
     [](const TempDir& d) { BaseFile(d, "04_1999.kvb", std::string(1 << 20, 'x')); },
     "vettrix",
     {"/A"},
     {},
     0,
     Expect::Unchanged,
     " Lines : 1      Sessions : 0      Files : 1"},
    {"a 1 MB single line repaired",
     [](const TempDir& d) {
       BaseFile(d, "04_1999.kvb", "A b.zip \"\" 1 2:3/4 2:3/4 " + std::string(1 << 20, 'x'));
     },
     "vettrix",
     {"/A", "/F"},
     {},
     0,
     Expect::Changed,
     "Base check complete."},
    {"renamer target taken",
     [](const TempDir& d) {
       BaseFile(d, "05_2001.kvb", "may\r\n");
       BaseFile(d, "06_2001.kvb", "june\r\n");
       BaseFile(d, "2001_06.KVB", "taken\r\n");
     },
     "msh",
     {"bases"},
     {},
     5,
     Expect::Unchanged,
     "Can't rename file 06_2001.kvb in 2001_06.kvb. File already exists."},
    {"renamer log cannot be opened",
     [](const TempDir& d) {
       BaseFile(d, "05_2001.kvb", "may\r\n");
       fs::create_directory(d / "msh.log");
     },
     "msh",
     {"bases"},
     {},
     12,
     Expect::Unchanged,
     "ERROR:12  in process: \n"},
    {"base directory missing (renamer)",
     [](const TempDir& d) { fs::remove(d / "bases"); },
     "msh",
     {"bases"},
     {},
     2,
     Expect::Unchanged,
     "No file with mask <mm_yyyy.kvb> found in folder bases\\"},
    {"base files that are directories (renamer)",
     [](const TempDir& d) { fs::create_directory(d / "bases/05_2001.kvb"); },
     "msh",
     {"bases"},
     {},
     2,
     Expect::Unchanged,
     "No file with mask <mm_yyyy.kvb> found in folder bases\\"},
};

TEST(FaultMatrix, NoBaseFileIsLostOrChangedByAFailedRun) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    fs::create_directory(dir / "bases");
    c.setUp(dir);
    // A device that fails every write is the POSIX host's: the Windows host refuses every
    // device but NUL.
    if (e2e::OnWindows() && fs::is_symlink(dir / "vettrix.log") &&
        fs::read_symlink(dir / "vettrix.log") == "/dev/full") {
      continue;
    }
    const auto before = Snapshot(dir / "bases");

    const std::string program =
        std::string(c.program) == "msh" ? e2e::MshPath() : e2e::VettrixPath();
    auto run =
        e2e::Run(program, c.args, {.workingDirectory = dir.path(), .shellSetup = c.shellSetup});

    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    ASSERT_STRNE(c.outputHolds, "");
    EXPECT_NE(run.output.find(c.outputHolds), std::string::npos) << run.output;
    if (c.outputLacks != nullptr) {
      EXPECT_EQ(run.output.find(c.outputLacks), std::string::npos) << run.output;
    }
    if (c.bases == Expect::Unchanged) {
      EXPECT_EQ(Snapshot(dir / "bases"), before);
    }
    // Under a file size limit wine itself may fail to write its caches and say so; the
    // program writes nothing there.
    if (!(e2e::OnWindows() && !c.shellSetup.empty())) {
      EXPECT_EQ(run.errors, "");
    }
  }
}

TEST(FaultMatrix, ARepairedLongLineIsKeptWholeAndTheOriginalBeside) {
  TempDir dir;
  WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
  fs::create_directory(dir / "bases");
  const std::string tail(1 << 20, 'x');
  WriteFile(dir / "bases/04_1999.kvb", "A b.zip \"\" 1 2:3/4 2:3/4 " + tail);

  auto run = e2e::Run(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = dir.path()});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dir / "bases/04_1999.kvb"),
            "A b.zip \"No Desc\" 1 2:3/4 2:3/4 " + tail + "\r\n");
  EXPECT_EQ(ReadFile(dir / "bases/04_1999.kvx"), "A b.zip \"\" 1 2:3/4 2:3/4 " + tail);
}

}  // namespace
