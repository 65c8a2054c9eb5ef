// msh on real directories: what it shows, what it logs, what it leaves on disk, and that no run
// ever costs a base file its contents.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::Exists;
using e2e::ListDirectory;
using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;

using Lines = std::vector<std::string>;
// Base file name -> contents.
using Files = std::map<std::string, std::string>;

// The banner goes to the screen and not to the log, so tests compare the screen with
// WithBanner(report) and the log section with CrLf(report), both built from the same lines.
const Lines Banner = {"Maskshift for Kavoria ver. 2.10.DPMI", ""};

// Each base file holds its own name, so that a file that moved or was overwritten shows.
std::string ContentsOf(const std::string& name) {
  // The name inside is the one the file was created with. After 05_2001.kvb becomes 2001_05.kvb
  // the contents must still say 05_2001.kvb, which is what Moved expects.
  return "------ 01-05-2001 10:00:00 XX01\r\nFILE.ZIP \"" + name + "\" 1 2:1/1 2:1/1\r\n";
}

Lines WithBanner(const Lines& lines) {
  Lines all = Banner;
  all.insert(all.end(), lines.begin(), lines.end());
  return all;
}

// The console and log lines of a run ended by message.
Lines Ending(const std::string& message) { return {"", message, ""}; }

// The last line gets its CR LF too, so Ending("Done.") gives an empty line, "Done." and another
// empty line, each ended.
std::string CrLf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// "--- MSH 2.10.DPMI at dd-Mmm-yyyy, hh:mm:ss"
bool IsHeaderLine(const std::string& line) {
  const std::string start = "--- MSH 2.10.DPMI at ";
  // In this pattern a 0 stands for one digit, the letters of Mmm are left to the month check
  // below, and the other characters must match exactly. Digits are checked for being digits, not
  // for their range.
  const std::string form = "00-Mmm-0000, 00:00:00";
  // The equal length has to be settled first: it keeps stamp[i] within the string for each i of
  // the pattern.
  if (line.size() != start.size() + form.size() || line.rfind(start, 0) != 0) return false;
  const std::string stamp = line.substr(start.size());
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (form[i] == '0' ? !digit : (form[i] != 'M' && form[i] != 'm' && stamp[i] != form[i])) {
      return false;
    }
  }
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // A month counts only where the match starts on a multiple of three. "Feb" is found at 3 and
  // passes; "anF" is found at 1, across two names, and is refused.
  const std::size_t month = months.find(stamp.substr(3, 3));
  return month != std::string::npos && month % 3 == 0;
}

// The sections of a renamer log, each without its header line; every section must start with
// a header line and every line must end in CR LF.
std::vector<std::string> LogSections(const std::string& log) {
  std::vector<std::string> sections;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) {
      // Without the break, end + 2 would wrap round from npos to 1 and the loop would read the log
      // again from its second character. The failure is recorded and the sections read so far are
      // returned.
      ADD_FAILURE() << "unended line: " << log.substr(at);
      break;
    }
    const std::string line = log.substr(at, end - at);
    if (line.rfind("--- MSH", 0) == 0) {
      // The short prefix decides that a section starts, and the full form is checked afterwards. A
      // damaged header thus fails the test but still separates its section from the one before.
      EXPECT_TRUE(IsHeaderLine(line)) << line;
      sections.emplace_back();
    } else if (sections.empty()) {
      ADD_FAILURE() << "log does not start with a header line: " << line;
      // An empty section is opened so that the lines that follow have a place to go: back() on an
      // empty vector is undefined. The stray line itself is left out of the result.
      sections.emplace_back();
    } else {
      sections.back() += line + "\r\n";
    }
    at = end + 2;
  }
  return sections;
}

// A working directory with a base directory "bases" in it.
struct Msh {
  TempDir dir;
  Msh() { std::filesystem::create_directory(dir / "bases"); }

  RunResult Run(const std::vector<std::string>& args, const std::string& fakeTime = {},
                std::vector<std::string> shellSetup = {}) {
    // The run starts in the temporary directory, so the relative path "bases" and the log msh.log
    // both resolve there and no test sees another's files.
    return e2e::Run(e2e::MshPath(), args,
                    {.workingDirectory = dir.path(),
                     .input = {},
                     .fakeTime = fakeTime,
                     .shellSetup = std::move(shellSetup)});
  }
  void Put(const Files& files) {
    for (const auto& [name, contents] : files) WriteFile(Base(name), contents);
  }
  // Names that are no base files, such as readme.txt, may be given as well; they get the same kind
  // of contents, so a wrong rename of one of them shows too.
  void PutBases(const std::vector<std::string>& names) {
    for (const std::string& name : names) WriteFile(Base(name), ContentsOf(name));
  }
  std::string Base(const std::string& name) const { return dir / ("bases/" + name); }
  // Every file of the base directory with its contents.
  Files Bases() const {
    Files files;
    for (const std::string& name : ListDirectory(dir / "bases")) {
      // A subdirectory is entered as a marker, since it has no contents to read as a file. What
      // lies inside it is not compared here; a test that cares must read it itself.
      files[name] = std::filesystem::is_directory(Base(name)) ? "<dir>" : ReadFile(Base(name));
    }
    return files;
  }
  std::string Log() const { return ReadFile(dir / "msh.log"); }
};

// The files expected after a run: those given, with their contents kept under new names.
Files Moved(const Files& before, const std::map<std::string, std::string>& renames) {
  Files after = before;
  for (const auto& [from, to] : renames) {
    // The contents are copied before the old name is erased. at() throws if a test names a file
    // that was not there before, and a target already in the map would be replaced, so the pairs
    // given must be distinct and free.
    after[to] = after.at(from);
    after.erase(from);
  }
  return after;
}

TEST(Msh, WithoutArgumentShowsOnlyTheUsageAndTouchesNoLog) {
  Msh msh;
  msh.PutBases({"05_2001.kvb"});

  auto run = msh.Run({});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ScreenLines(run.output),
            WithBanner({"Usage: ", "", "msh.exe <basepath> [oldmask newmask]", "", "Example: ", "",
                        "msh.exe c:\\t-mail\\kvra\\bases mm_yyyy yyyy_mm", ""}));
  EXPECT_EQ(run.errors, "");
  // The listing of the working directory is the proof that no log was created: "bases" is its sole
  // entry.
  EXPECT_EQ(ListDirectory(msh.dir.path()), Lines{"bases"});
  EXPECT_EQ(msh.Bases(), (Files{{"05_2001.kvb", ContentsOf("05_2001.kvb")}}));
}

TEST(Msh, RenamesEveryMatchingBaseFileInSearchOrderAndLogsIt) {
  Msh msh;
  // Only names of exactly the old mask's length that read as a month count; every other
  // file stays as it is.
  msh.PutBases({"12_1999.kvb", "05_2001.KVB", "07-2001.kvb", "7_2001.KVB", "READ_ME.KVB",
                "05_2002.txt", "13_2001.kvb"});
  // On POSIX a rename needs write permission on the directory, not on the file, so a read-only
  // base file must be renamed like the others. Read permission stays, because Bases() has to read
  // it before and after.
  std::filesystem::permissions(msh.Base("12_1999.kvb"), std::filesystem::perms::owner_read);
  const Files before = msh.Bases();

  auto run = msh.Run({"bases"});

  // The files were created with 12_1999 first; the report lists them in byte order of their names.
  // The new names end in a lower-case .kvb even where the old one had .KVB.
  const Lines report = {"",
                        "Rename files:",
                        "",
                        "05_2001.KVB -> 2001_05.kvb Ok",
                        "07-2001.kvb -> 2001_07.kvb Ok",
                        "12_1999.kvb -> 1999_12.kvb Ok",
                        "",
                        "Done.",
                        ""};
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ScreenLines(run.output), WithBanner(report));
  EXPECT_EQ(LogSections(msh.Log()), Lines{CrLf(report)});
  EXPECT_EQ(msh.Bases(), Moved(before, {{"05_2001.KVB", "2001_05.kvb"},
                                        {"07-2001.kvb", "2001_07.kvb"},
                                        {"12_1999.kvb", "1999_12.kvb"}}));
}

TEST(Msh, WritesTheLogHeaderAndLinesExactly) {
  if (!e2e::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  Msh msh;
  msh.PutBases({"05_2001.kvb"});

  // AddressSanitizer would refuse to run behind the preloaded faketime library.
  auto run =
      msh.Run({"bases", "mm_yyyy", "yyyymm"}, "2002-01-05 14:03:27",
              {"export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\""});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string log = msh.Log();
  // Under wine the faked clock goes on while wine starts: the header may come seconds late
  // (within the minute).
  const std::string headerStart = "--- MSH 2.10.DPMI at 05-Jan-2002, 14:03:";
  // The seconds are set back to 27 only if they lie between 27 and 59; comparing them as text
  // works because they are two digits wide. A header at 14:03:31 is accepted this way, while one
  // at 14:03:20 stays as it is and fails below.
  if (e2e::OnWindows() && log.rfind(headerStart, 0) == 0 && log.size() > headerStart.size() + 2 &&
      log.compare(headerStart.size(), 2, "27") >= 0 &&
      log.compare(headerStart.size(), 2, "59") <= 0) {
    log.replace(headerStart.size(), 2, "27");
  }
  // The whole file is compared, byte for byte, rather than through LogSections, so the header's
  // date and time are checked by value here and not just by form.
  EXPECT_EQ(log,
            "--- MSH 2.10.DPMI at 05-Jan-2002, 14:03:27\r\n"
            "\r\n"
            "Rename files:\r\n"
            "\r\n"
            "05_2001.kvb -> 200105.kvb Ok\r\n"
            "\r\n"
            "Done.\r\n"
            "\r\n");
}

TEST(Msh, ChecksTheMasksInOrderBeforeLookingAtAnyFile) {
  // The rows fix the order of the checks by breaking several rules at once. "abc" and "ABC" are
  // refused as equal before either is looked at as a mask; "dd_mm" with "yyyy" gives 3 for the new
  // mask's length, not 4 for the old mask; "dd_mm_yyyy" with "dd_mmyy" gives 4 although the new
  // mask is bad too. The length limits themselves are excluded: 5 characters ("yymm_") and 9
  // ("yyyy__mm_") both fail.
  const struct {
    std::vector<std::string> args;
    // Code 5 is shared with the refusal to rename onto a taken name, so the code alone does not
    // tell the cause; the message is compared as well.
    int exitCode;
    std::string message;
  } cases[] = {
      {{"bases", "yyyy_mm"}, 1, "Old mask and new mask can't be the same."},
      {{"bases", "YYYY_MM"}, 1, "Old mask and new mask can't be the same."},
      {{"bases", "mm_yyyy", "MM_YYYY"}, 1, "Old mask and new mask can't be the same."},
      {{"bases", "abc", "ABC"}, 1, "Old mask and new mask can't be the same."},
      {{"bases", "mm_yyyy", "yymm_"}, 3, "New mask length must between 5 and 9 chars"},
      {{"bases", "mm_yyyy", "yyyy__mm_"}, 3, "New mask length must between 5 and 9 chars"},
      {{"bases", "dd_mm", "yyyy"}, 3, "New mask length must between 5 and 9 chars"},
      {{"bases", "mm_yy", "yyyy_mm"}, 4, "Old mask is not valid"},
      {{"bases", "dd_mm_yyyy", "dd_mmyy"}, 4, "Old mask is not valid"},
      {{"bases", "mm_yyyy", "yyy_mm"}, 5, "New mask is not valid"},  // 6 pass the length check
      {{"bases", "mm_yyyy", "dd_mmyy"}, 5, "New mask is not valid"},
      // A mask names a file of the base directory, nothing else.
      {{"bases", "mm/yyyy", "yyyy_mm"}, 4, "Old mask is not valid"},
      {{"bases", ".mm_yyyy", "yyyy_mm"}, 4, "Old mask is not valid"},
      {{"bases", "mm_yyyy", "yyyy/mm"}, 5, "New mask is not valid"},
      {{"bases", "mm_yyyy", "yyyy\\mm"}, 5, "New mask is not valid"},
      {{"bases", "mm_yyyy", "..yyyymm"}, 5, "New mask is not valid"},
      {{"bases", "mm_yyyy", "yyyy*mm"}, 5, "New mask is not valid"},
      {{"bases", "mm_yyyy", "yyyy?mm"}, 5, "New mask is not valid"},
      {{"bases", "mm_yyyy", "c:yyyymm"}, 5, "New mask is not valid"},
      // 8 characters pass the length check too; then no file follows the old mask.
      {{"bases", "yyyy_mm", "mm_yyyyy"},
       2,
       "No file with mask <yyyy_mm.kvb> found in folder bases\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " " + c.args.back());
    // A fresh directory for each row keeps the log to a single section, which the comparison below
    // relies on.
    Msh msh;
    msh.PutBases({"05_2001.kvb"});
    const Files before = msh.Bases();

    auto run = msh.Run(c.args);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(ScreenLines(run.output), WithBanner(Ending(c.message)));
    EXPECT_EQ(LogSections(msh.Log()), Lines{CrLf(Ending(c.message))});
    EXPECT_EQ(msh.Bases(), before);
  }
}

TEST(Msh, TakesTheBasePathWithOrWithoutItsSeparatorAndInAnyCase) {
  // This directory stays empty throughout the loop, so each run in it ends with code 2 and the
  // message that shows the path.
  Msh probe;
  const std::string absolute = probe.dir / "bases";
  const struct {
    std::string basePath;
    // A backslash is added unless the path already ends in one. A slash does not count for this:
    // "bases/" becomes "bases/\", and both forms must still find the directory.
    std::string shown;
  } cases[] = {
      {"bases", "bases\\"}, {"bases\\", "bases\\"},     {"bases/", "bases/\\"},
      {"BASES", "BASES\\"}, {".\\bases", ".\\bases\\"}, {absolute, absolute + "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.basePath);
    {
      // An empty base directory names the path as built in its message.
      auto run = probe.Run({c.basePath});
      const std::string message = "No file with mask <mm_yyyy.kvb> found in folder " + c.shown;
      EXPECT_EQ(run.exitCode, 2) << run.output;
      EXPECT_EQ(ScreenLines(run.output), WithBanner(Ending(message)));
    }
    Msh msh;
    msh.PutBases({"05_2001.kvb"});
    // The absolute path in the table leads to the probe's empty directory. Used unchanged, it
    // would make this run find no file, so it is swapped for the same path in this fixture.
    const std::string basePath =
        c.basePath == absolute ? msh.dir / "bases" : c.basePath;  // this fixture's own
    auto run = msh.Run({basePath});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(msh.Bases(), (Files{{"2001_05.kvb", ContentsOf("05_2001.kvb")}}));
  }
}

TEST(Msh, EndsWithCode2WhenNoBaseFileFollowsTheOldMask) {
  const struct {
    std::string basePath;
    // None of these follows mm_yyyy: 7_2001 is too short, and 2001_05, though of the right length,
    // would have 20 as its month. The rows with a missing directory expect the same code and
    // message as an empty one.
    std::vector<std::string> files;
  } cases[] = {
      {"bases", {}},
      {"bases", {"readme.txt", "7_2001.kvb", "2001_05.kvb"}},
      {"missing", {}},
      {"bases\\missing\\deeper", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.basePath + " " + std::to_string(c.files.size()));
    Msh msh;
    msh.PutBases(c.files);
    const Files before = msh.Bases();

    auto run = msh.Run({c.basePath});

    const std::string message =
        "No file with mask <mm_yyyy.kvb> found in folder " + c.basePath + "\\";
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(ScreenLines(run.output), WithBanner(Ending(message)));
    EXPECT_EQ(LogSections(msh.Log()), Lines{CrLf(Ending(message))});
    EXPECT_EQ(msh.Bases(), before);
  }
}

TEST(Msh, RenamesNothingWhenAnyTargetIsTakenOrGivenByTwoNames) {
  // Names are collected in byte order, and the first name that fails is the one reported.
  const struct {
    // In byte order + comes before -, then digits, capitals, the underscore and small letters. For
    // two names with one target, the later one is reported as failing and the earlier as the other
    // file: 05+2001, 05-2001 and 05_2001 all lead to 2001_05, and the message names 05-2001
    // against 05+2001.
    std::string label;
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {"plain file, checked after earlier names",
       {"bases"},
       {"01_2001.kvb", "02_2001.kvb", "05_2001.kvb", "2001_05.kvb"},
       "Can't rename file 05_2001.kvb in 2001_05.kvb. File already exists."},
      {"other letter case",
       {"bases"},
       {"05_2001.KVB", "2001_05.KVB"},
       "Can't rename file 05_2001.KVB in 2001_05.kvb. File already exists."},
      {"a stored name due to be renamed later",
       {"bases", "yyyy_mm", "yyyy-mm"},
       {"2001+05.kvb", "2001-05.kvb"},
       "Can't rename file 2001+05.kvb in 2001-05.kvb. File already exists."},
      // Renamed first, the old copy would be April's base under the new mask, and the live
      // base would keep a name that no run looks for.
      {"the live base and an old copy of it",
       {"bases", "mm_yyyy", "yyyy_mm"},
       {"04_2026.kvb", "04_2026.bak.kvb"},
       "Can't rename file 04_2026.kvb in 2026_04.kvb. File 04_2026.bak.kvb gets the same name."},
      {"twins in letter case",
       {"bases"},
       {"05_2001.kvb", "05_2001.KVB"},
       "Can't rename file 05_2001.kvb in 2001_05.kvb. File 05_2001.KVB gets the same name."},
      {"names that differ in a literal of the mask, and one that goes its own way",
       {"bases"},
       {"05_2001.KVB", "05-2001.KVB", "06_2001.kvb"},
       "Can't rename file 05_2001.KVB in 2001_05.kvb. File 05-2001.KVB gets the same name."},
      {"names that differ in a literal, in letter case too",
       {"bases"},
       {"05a2001.kvb", "05B2001.kvb"},
       "Can't rename file 05a2001.kvb in 2001_05.kvb. File 05B2001.kvb gets the same name."},
      {"three names on one target: the first pair is named",
       {"bases"},
       {"05_2001.kvb", "05-2001.kvb", "05+2001.kvb"},
       "Can't rename file 05-2001.kvb in 2001_05.kvb. File 05+2001.kvb gets the same name."},
      {"two names with one target before a taken one",
       {"bases"},
       {"01_2001.kvb", "01-2001.kvb", "12_2001.kvb", "2001_12.kvb"},
       "Can't rename file 01_2001.kvb in 2001_01.kvb. File 01-2001.kvb gets the same name."},
      {"a taken target before two names with one target",
       {"bases"},
       {"01_2001.kvb", "2001_01.kvb", "12-2001.kvb", "12_2001.kvb"},
       "Can't rename file 01_2001.kvb in 2001_01.kvb. File already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Msh msh;
    msh.PutBases(c.files);
    const Files before = msh.Bases();

    auto run = msh.Run(c.args);

    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_EQ(ScreenLines(run.output), WithBanner(Ending(c.message)));
    EXPECT_EQ(LogSections(msh.Log()), Lines{CrLf(Ending(c.message))});
    // Some rows hold names that could have been renamed without trouble, such as 01_2001.kvb in
    // the first. They must be untouched too, which shows that all targets are checked before the
    // first rename.
    EXPECT_EQ(msh.Bases(), before);
  }
}

TEST(Msh, ARead_onlyTargetIsTakenToo) {
  Msh msh;
  msh.PutBases({"05_2001.kvb", "2001_05.kvb"});
  // A POSIX rename replaces a read-only target without complaint, since the directory's
  // permissions decide. The check beforehand is therefore what keeps this file, and it must go by
  // existence, not by whether the file can be written.
  std::filesystem::permissions(msh.Base("2001_05.kvb"), std::filesystem::perms::owner_read);
  const Files before = msh.Bases();

  auto run = msh.Run({"bases"});

  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_EQ(msh.Bases(), before);
}

TEST(Msh, ATargetThatIsASubdirectoryPassesTheCheckAndItsRenameFails) {
  Msh msh;
  msh.PutBases({"05_2001.kvb", "06_2001.kvb"});
  std::filesystem::create_directory(msh.Base("2001_05.kvb"));
  // Bases() shows a subdirectory just as a marker, so this file is what reveals whether its
  // contents survived; it is read back at the end.
  WriteFile(msh.Base("2001_05.kvb") + "/inside", "kept");
  const Files before = msh.Bases();

  auto run = msh.Run({"bases"});

  // A rename that fails is reported on its own line and the run goes on to the next name. It still
  // ends with "Done." and exit code 0, so the word Error! is the one sign of the failure.
  const Lines report = {
      "", "Rename files:", "", "05_2001.kvb -> 2001_05.kvb Error!", "06_2001.kvb -> 2001_06.kvb Ok",
      "", "Done.",         ""};
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ScreenLines(run.output), WithBanner(report));
  EXPECT_EQ(msh.Bases(), Moved(before, {{"06_2001.kvb", "2001_06.kvb"}}));
  EXPECT_EQ(ReadFile(msh.Base("2001_05.kvb") + "/inside"), "kept");
}

TEST(Msh, TwoRunsInARowAppendTwoSectionsAndTheSecondFindsNothing) {
  Msh msh;
  // This stands for the log of an earlier run. It must remain byte for byte at the start of the
  // file, which shows that the log is appended to and not written anew.
  const std::string earlier = "--- MSH 2.10.DPMI at 01-Jan-2001, 00:00:00\r\n\r\nDone.\r\n\r\n";
  WriteFile(msh.dir / "msh.log", earlier);
  msh.PutBases({"05_2001.kvb", "12_1999.kvb"});
  const Files before = msh.Bases();

  auto first = msh.Run({"bases"});
  auto second = msh.Run({"bases"});

  EXPECT_EQ(first.exitCode, 0) << first.output;
  // The new names no longer follow mm_yyyy, because 20 and 19 are no months, so repeating the same
  // command finds nothing and cannot rename a file twice.
  EXPECT_EQ(second.exitCode, 2) << second.output;
  const std::string noFile = "No file with mask <mm_yyyy.kvb> found in folder bases\\";
  EXPECT_EQ(ScreenLines(second.output), WithBanner(Ending(noFile)));
  const std::string log = msh.Log();
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  EXPECT_EQ(LogSections(log), (Lines{CrLf(Ending("Done.")),
                                     CrLf({"", "Rename files:", "", "05_2001.kvb -> 2001_05.kvb Ok",
                                           "12_1999.kvb -> 1999_12.kvb Ok", "", "Done.", ""}),
                                     CrLf(Ending(noFile))}));
  EXPECT_EQ(msh.Bases(),
            Moved(before, {{"05_2001.kvb", "2001_05.kvb"}, {"12_1999.kvb", "1999_12.kvb"}}));
}

TEST(Msh, ALogThatCannotBeOpenedEndsWithCode12BeforeAnythingHappens) {
  Msh msh;
  // A directory under the log's name makes opening it fail. The base file matches the mask and its
  // target is free, so it would have been renamed had the run gone on without a log.
  std::filesystem::create_directory(msh.dir / "msh.log");
  msh.PutBases({"05_2001.kvb"});
  const Files before = msh.Bases();

  auto run = msh.Run({"bases"});

  EXPECT_EQ(run.exitCode, 12);
  EXPECT_EQ(ScreenLines(run.output),
            WithBanner({"RUXA report: Cannot open file  msh.log : File Access Denied", "",
                        "ERROR:12  in process: ", "ERROR code mean: Can't open log file", ""}));
  EXPECT_EQ(msh.Bases(), before);
  EXPECT_TRUE(std::filesystem::is_directory(msh.dir / "msh.log"));
}

// Distinct names that follow "mm_yyyy": month by month from January 1600.
std::string MonthName(int index) {
  char name[16];
  // Index 0 gives 01_1600.kvb, 16379 gives 12_2964.kvb and 16380 gives 01_2965.kvb. The years keep
  // four digits throughout, so each name has 11 characters and fits the buffer.
  std::snprintf(name, sizeof name, "%02d_%04d.kvb", index % 12 + 1, 1600 + index / 12);
  return name;
}

TEST(Msh, TakesAtMost16380NamesAndEndsWithCode214BeforeRenamingAnything) {
  Msh msh;
  for (int i = 0; i < 16380; ++i) WriteFile(msh.Base(MonthName(i)), "x");
  // Taken target of the first name: a run that gets past the collection stops at the check.
  WriteFile(msh.Base("1600_01.kvb"), "taken");

  auto atLimit = msh.Run({"bases"});

  EXPECT_EQ(atLimit.exitCode, 5) << atLimit.output;
  EXPECT_EQ(
      ScreenLines(atLimit.output),
      WithBanner(Ending("Can't rename file 01_1600.kvb in 1600_01.kvb. File already exists.")));

  // One name more than the limit. The first name's target is still taken, so code 214 in place of
  // 5 shows that the count is judged before the targets.
  WriteFile(msh.Base(MonthName(16380)), "x");
  const auto started = std::chrono::steady_clock::now();
  auto overLimit = msh.Run({"bases"});
  const auto took = std::chrono::steady_clock::now() - started;

  const std::string message =
      "More than 16380 files with mask <mm_yyyy.kvb> found in folder bases\\";
  EXPECT_EQ(overLimit.exitCode, 214) << overLimit.output;
  EXPECT_EQ(ScreenLines(overLimit.output), WithBanner(Ending(message)));
  const auto sections = LogSections(msh.Log());
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1], CrLf(Ending(message)));
  const Lines left = ListDirectory(msh.dir / "bases");
  // 16,380 names, the one above the limit and the taken target make 16,382. Counting the files and
  // looking at the first name and its target avoids reading them all.
  EXPECT_EQ(left.size(), 16382u);
  EXPECT_TRUE(Exists(msh.Base("01_1600.kvb")));
  EXPECT_EQ(ReadFile(msh.Base("1600_01.kvb")), "taken");
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(Msh, FindsTwoNamesWithOneTargetAtTheEndOfAFullList) {
  SKIP_ON_WINDOWS(
      "wine reads the whole directory for each name that is not there: the check of 16,380 "
      "targets takes minutes");
  Msh msh;
  // 16,380 names: every month from January 1600 to October 2964, then December 2964 twice,
  // the second by a literal that sorts after every other name.
  for (int i = 0; i < 16378; ++i) WriteFile(msh.Base(MonthName(i)), "x");
  // November 2964 is left out so that the two names for December bring the total to exactly
  // 16,380.
  WriteFile(msh.Base("12_2964.kvb"), "x");
  WriteFile(msh.Base("12a2964.kvb"), "x");
  const Lines before = ListDirectory(msh.dir / "bases");
  // The rest means something only with a list that is exactly full: one name more would end in
  // code 214, and one fewer would mean that the two December names did not both exist.
  ASSERT_EQ(before.size(), 16380u);

  const auto started = std::chrono::steady_clock::now();
  auto run = msh.Run({"bases"});
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_EQ(
      ScreenLines(run.output),
      WithBanner(Ending(
          "Can't rename file 12a2964.kvb in 2964_12.kvb. File 12_2964.kvb gets the same name.")));
  EXPECT_EQ(ListDirectory(msh.dir / "bases"), before);
  // The bound guards against a search for equal targets whose cost grows too steeply with the
  // number of names; this is the longest list a run accepts.
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(Msh, ALogThatCannotBeWrittenEndsTheRunWithTheWriteError) {
  SKIP_ON_WINDOWS(
      "a device that fails every write (/dev/full) is the POSIX host's: the Windows host refuses "
      "every device but NUL");
  Msh msh;
  std::filesystem::create_symlink("/dev/full", msh.dir / "msh.log");
  msh.PutBases({"05_2001.kvb"});

  auto run = msh.Run({"bases"});

  EXPECT_EQ(run.exitCode, 101) << run.output;
  const Lines screen = ScreenLines(run.output);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen.back(), "Runtime error 101 writing msh.log");
  // The header could not be written, so nothing was renamed.
  const Files after = msh.Bases();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.begin()->first, "05_2001.kvb");
  EXPECT_EQ(after.begin()->second, ContentsOf("05_2001.kvb"));
}

}  // namespace
