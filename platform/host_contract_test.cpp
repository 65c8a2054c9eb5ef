/*
 * Checks the layer's calls, for the most part on entries in a temporary directory: fixture helpers
 * make and read the entries by host path, while the calls under test get names built by DosName.
 * Many tests run the rows of a table through one loop, with SCOPED_TRACE naming the row that
 * failed. A file made by MakeEntries holds its own name, so the text read back shows which entry a
 * spelling led to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.h"
#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/environment.h"
#include "platform/file_ops.h"
#include "platform/log_file.h"
#include "platform/test_support.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"

// What every host gives the programs alike, on the real file system of the host the tests run
// on: the DOS names, numbers, search order and text files. Each host's own tests show how it
// gets there; these cases are the ones no host may differ in. Names are written as the
// programs write them, with "\" between the components, and no two entries of a case differ
// only in letter case (on DOS they could not both exist).

namespace platform {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

// Entries made behind the layer's back: a name ending in "/" is a directory.
void MakeEntries(const TempDir& dir, const std::vector<std::string>& entries) {
  // Made in the order given, so a list names a directory before the files in it. An entry must not
  // be empty, as back() needs a character.
  for (const std::string& entry : entries) {
    if (entry.back() == '/') {
      std::filesystem::create_directories(dir / entry);
    } else {
      WriteFile(dir / entry, "contents of " + entry + "\r\n");
    }
  }
}

// name as the programs build it: the temporary directory, then relative with "\" between the
// components.
std::string DosName(const TempDir& dir, std::string_view relative) {
  // Neither part is converted: on a POSIX host the result mixes "/" from the temporary path with
  // "\", and a "/" in relative reaches the layer as it is.
  return dir.path() + "\\" + std::string(relative);
}

// Holds what the failing rows need too: a plain file to misuse as a directory, a directory to open
// as a file, and an empty directory where a base is looked for in vain.
const std::vector<std::string> kBaseDirectory = {"bases/", "bases/04_1999.kvb", "bases/old/",
                                                 "vettrix.log"};

// firstLine counts only where expected is DosOk; the other rows leave it empty.
struct OpenCase {
  const char* name;       // as the program writes it, relative to the directory
  int expected;           // the DOS number of TextReader::Open
  const char* firstLine;  // the line read when it opens
};

// The failing rows part the numbers by where the lookup stops: a last component missing from a
// directory that exists is a file not found, a missing directory or a plain file in the middle of
// the name is a path not found, and a directory opened as a file is refused.
TEST(HostContract, ANameIsFoundWithEitherSeparatorInAnyCaseOrGivesItsDosNumber) {
  const OpenCase cases[] = {
      {"bases\\04_1999.kvb", DosOk, "contents of bases/04_1999.kvb"},
      {"bases/04_1999.kvb", DosOk, "contents of bases/04_1999.kvb"},
      {"BASES\\04_1999.KVB", DosOk, "contents of bases/04_1999.kvb"},
      {"Bases\\Old\\..\\04_1999.Kvb", DosOk, "contents of bases/04_1999.kvb"},
      {"VETTRIX.LOG", DosOk, "contents of vettrix.log"},
      {"bases\\05_1999.kvb", DosFileNotFound, ""},
      {"BASES\\OLD\\04_1999.KVB", DosFileNotFound, ""},
      {"nobases\\04_1999.kvb", DosPathNotFound, ""},
      {"vettrix.log\\04_1999.kvb", DosPathNotFound, ""},
      {"bases", DosAccessDenied, ""},
  };
  TempDir dir;
  MakeEntries(dir, kBaseDirectory);
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader reader;
    // An ASSERT, since the reads below need an open reader.
    ASSERT_EQ(reader.Open(DosName(dir, c.name)), c.expected);
    if (c.expected != DosOk) continue;
    std::string line;
    ASSERT_EQ(reader.ReadLine(line, 255), TextReader::Status::Line);
    EXPECT_EQ(line, c.firstLine);
  }
}

// Works on text alone, with no directory made. In the first row the name starts with carried, so
// "FIDO\BASES\" gives way to "Fido\bases\" and "04_1999.kvb" follows unchanged. The typed text
// "fido\bases" is turned down because it lacks the last "\", which is more than a difference in
// case.
TEST(HostContract, ANameBuiltFromATypedDirectoryGoesToTheHostAsTyped) {
  const struct {
    const char* carried;
    const char* typed;
    const char* name;
    const char* hostName;
  } cases[] = {
      {"FIDO\\BASES\\", "Fido\\bases\\", "FIDO\\BASES\\04_1999.kvb", "Fido\\bases\\04_1999.kvb"},
      {"FIDO\\BASES\\", "Fido\\bases\\", "FIDO\\BASES\\", "Fido\\bases\\"},
      // Only the carried text byte for byte, at the start.
      {"FIDO\\BASES\\", "Fido\\bases\\", "Fido\\BASES\\x", "Fido\\BASES\\x"},
      {"FIDO\\BASES\\", "Fido\\bases\\", "X\\FIDO\\BASES\\x", "X\\FIDO\\BASES\\x"},
      // A typed text that is not the carried one ignoring case is no spelling of it.
      {"FIDO\\BASES\\", "fido\\other\\", "FIDO\\BASES\\x", "FIDO\\BASES\\x"},
      {"FIDO\\BASES\\", "fido\\bases", "FIDO\\BASES\\x", "FIDO\\BASES\\x"},
      {"", "", "x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TypedSpelling(c.carried, c.typed).HostName(c.name), c.hostName);
  }
  // Without a pair of texts, names go through unchanged.
  EXPECT_EQ(TypedSpelling().HostName("FIDO\\x"), "FIDO\\x");
}

TEST(HostContract, ALogAppendedToInAnotherCaseIsTheEntryThatExists) {
  TempDir dir;
  MakeEntries(dir, kBaseDirectory);
  TextWriter log;
  ASSERT_EQ(log.Append(DosName(dir, "VETTRIX.LOG")), DosOk);
  ASSERT_EQ(log.WriteLine("appended"), DosOk);
  ASSERT_EQ(log.Close(), DosOk);
  EXPECT_EQ(ReadFile(dir / "vettrix.log"), "contents of vettrix.log\r\nappended\r\n");
  // Where the file system tells case apart, a log created under the typed name would show here as
  // a second entry.
  EXPECT_EQ(fixture::Names(dir.path()), (std::vector<std::string>{"bases", "vettrix.log"}));
  // Append wants an existing file and does not create one, unlike Create.
  EXPECT_EQ(log.Append(DosName(dir, "none.log")), DosFileNotFound);
}

struct RenameCase {
  const char* from;
  const char* to;
  int expected;
  std::vector<std::string> names;  // the directory's entries after it
};

// The source is found in any case, and a target that exists in any case refuses the rename with
// both files left as they were. A missing source and a missing target directory give different
// numbers, the latter although the source is there.
TEST(HostContract, ARenameNeverReplacesAnEntryInAnyCase) {
  const RenameCase cases[] = {
      {"a.kvb", "c.kvb", DosOk, {"b.kvb", "c.kvb"}},
      {"A.KVB", "c.kvb", DosOk, {"b.kvb", "c.kvb"}},
      {"a.kvb", "b.kvb", DosAccessDenied, {"a.kvb", "b.kvb"}},
      {"a.kvb", "B.KVB", DosAccessDenied, {"a.kvb", "b.kvb"}},
      {"x.kvb", "c.kvb", DosFileNotFound, {"a.kvb", "b.kvb"}},
      {"a.kvb", "none\\c.kvb", DosPathNotFound, {"a.kvb", "b.kvb"}},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Made anew for each row, since a rename that succeeds would change what the next row starts
    // from.
    TempDir dir;
    MakeEntries(dir, {"a.kvb", "b.kvb"});
    EXPECT_EQ(RenameFile(DosName(dir, c.from), DosName(dir, c.to)), c.expected);
    EXPECT_EQ(fixture::Names(dir.path()), c.names);
    // The names alone would not show that b.kvb had been overwritten under its own name.
    EXPECT_EQ(ReadFile(dir / "b.kvb"), "contents of b.kvb\r\n");
  }
}

// wanted adds to the plain files and does not narrow the search to one kind: "*" with
// AttrDirectory gives the four files as well as "old".
struct SearchCase {
  const char* pattern;
  std::uint8_t wanted;
  int first;                       // FindFirst's number
  std::vector<std::string> found;  // in the order found, each with its attributes below
};

// Byte order puts "Z_2000.kvb" before "notes.txt" ('Z' is 0x5A, 'n' is 0x6E) and the name with a
// leading "." before the digits. A pattern without wildcards that matches nothing gives
// DosNoMoreFiles, not DosFileNotFound; only a missing directory gives DosPathNotFound.
TEST(HostContract, ASearchGivesItsMatchesInByteOrderThenNoMoreFiles) {
  const SearchCase cases[] = {
      {"*.kvb", 0, DosOk, {"04_1999.kvb", "12_1998.KVB", "Z_2000.kvb"}},
      {"*.KVB", 0, DosOk, {"04_1999.kvb", "12_1998.KVB", "Z_2000.kvb"}},
      {"??_1999.*", 0, DosOk, {"04_1999.kvb"}},
      {"*", 0, DosOk, {"04_1999.kvb", "12_1998.KVB", "Z_2000.kvb", "notes.txt"}},
      {"*", AttrDirectory, DosOk, {"04_1999.kvb", "12_1998.KVB", "Z_2000.kvb", "notes.txt", "old"}},
      {"*",
       AttrHidden,
       DosOk,
       {".04_1999.kvb.vettrix-abc123", "04_1999.kvb", "12_1998.KVB", "Z_2000.kvb", "notes.txt"}},
      {"12_1998.kvb", 0, DosOk, {"12_1998.KVB"}},
      {"old", 0, DosNoMoreFiles, {}},
      {"old", AttrDirectory, DosOk, {"old"}},
      {"*.arj", 0, DosNoMoreFiles, {}},
      {"05_1999.kvb", 0, DosNoMoreFiles, {}},
      {"none\\*.kvb", 0, DosPathNotFound, {}},
      {"none\\05_1999.kvb", 0, DosPathNotFound, {}},
  };
  TempDir dir;
  // "Z_2000.kvb" is made first, so that the order of creation is not the order expected. One
  // directory serves all rows, as a search changes nothing in it.
  MakeEntries(dir, {"bases/", "bases/Z_2000.kvb", "bases/04_1999.kvb", "bases/12_1998.KVB",
                    "bases/notes.txt", "bases/old/", "bases/.04_1999.kvb.vettrix-abc123"});
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    DirectorySearch search;
    std::vector<std::string> found;
    // Each search goes through "BASES\" while the entry is "bases", so the directory part is
    // matched in another case as well.
    int result = search.FindFirst(DosName(dir, "BASES\\") + c.pattern, c.wanted);
    EXPECT_EQ(result, c.first);
    for (; result == DosOk; result = search.FindNext()) {
      const SearchEntry& entry = search.Entry();
      found.push_back(entry.name);
      // Other attribute bits are left out of the comparison, so a host may set them as it likes.
      const std::uint8_t kind = entry.attributes & (AttrDirectory | AttrHidden);
      EXPECT_EQ(kind, entry.name == "old"    ? AttrDirectory
                      : entry.name[0] == '.' ? AttrHidden
                                             : 0)
          << entry.name;
    }
    // A search that found something ends with 18, and so does every FindNext after any end.
    EXPECT_EQ(result, c.first == DosOk ? DosNoMoreFiles : c.first);
    EXPECT_EQ(search.FindNext(), DosNoMoreFiles);
    EXPECT_EQ(found, c.found);
  }
}

// Hidden entries and directories are found here without being asked for, unlike in a search. The
// names that exist are given in capitals, so each row also tests the lookup in another case.
TEST(HostContract, AttributesTellDirectoriesAndHiddenEntries) {
  TempDir dir;
  MakeEntries(dir, {"base.kvb", ".hidden.kvb", "old/"});
  const struct {
    const char* name;
    int expected;
    std::uint8_t kind;  // the directory and hidden attributes
  } cases[] = {
      {"BASE.KVB", DosOk, 0},
      {".HIDDEN.KVB", DosOk, AttrHidden},
      {"OLD", DosOk, AttrDirectory},
      {"none.kvb", DosFileNotFound, 0},
      {"none\\base.kvb", DosPathNotFound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t attributes = 0;
    // An ASSERT, because attributes is looked at only after a call that succeeded.
    ASSERT_EQ(GetAttributes(DosName(dir, c.name), attributes), c.expected);
    if (c.expected == DosOk) {
      EXPECT_EQ(attributes & (AttrDirectory | AttrHidden), c.kind);
    }
  }
}

// bytes is a string_view so that it carries its length, which a NUL inside the text would
// otherwise cut short.
struct TextCase {
  const char* what;
  std::string_view bytes;
  std::vector<std::string> lines;
};

// In "\r\n\n\r" the CR LF pair is one line end, the LF a second and the CR a third: three empty
// lines, and no fourth after the last end. Text before a Ctrl-Z still makes a line ("tw"), while a
// Ctrl-Z at the start of a line adds none.
TEST(HostContract, ATextFilesLinesEndAtCrCrLfOrLfAndCtrlZEndsTheFile) {
  using namespace std::string_view_literals;
  // The sv suffix counts the NUL and what follows it. A \x escape takes in every hex digit after
  // it, so the text after \x1A must not begin with 0-9 or a-f.
  const TextCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n"sv, {"one", "two"}},
      {"LF alone", "one\ntwo\n"sv, {"one", "two"}},
      {"CR alone", "one\rtwo\r"sv, {"one", "two"}},
      {"mixed, no end on the last", "one\r\ntwo\nthree\rfour"sv, {"one", "two", "three", "four"}},
      {"empty lines", "\r\n\n\r"sv, {"", "", ""}},
      {"Ctrl-Z within a line", "one\r\ntw\x1Ao\r\nthree\r\n"sv, {"one", "tw"}},
      {"Ctrl-Z at the start of a line", "one\r\n\x1Atwo\r\n"sv, {"one"}},
      {"NUL is a byte of the line", "o\0ne\r\n"sv, {std::string("o\0ne", 4)}},
      {"empty file", ""sv, {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "base.kvb", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open(DosName(dir, "BASE.KVB")), DosOk);
    // The loop stops at the first status other than Line, so this gathers just the lines that came
    // before it.
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line, 255) == TextReader::Status::Line) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.Close(), DosOk);
  }
}

// The old content is 27 bytes and the new one 10, so a file that was not emptied would show its
// old tail after "two". WriteLine("") gives a bare CR LF, and Write adds no line end.
TEST(HostContract, LinesAreWrittenWithCrLfAndACreatedFileIsEmptiedFirst) {
  TempDir dir;
  WriteFile(dir / "vettrix.log", "an old log that is longer\r\n");
  TextWriter log;
  ASSERT_EQ(log.Create(DosName(dir, "VETTRIX.LOG")), DosOk);
  ASSERT_EQ(log.WriteLine("one"), DosOk);
  ASSERT_EQ(log.WriteLine(""), DosOk);
  ASSERT_EQ(log.Write("two"), DosOk);
  ASSERT_EQ(log.Close(), DosOk);
  EXPECT_EQ(ReadFile(dir / "vettrix.log"), "one\r\n\r\ntwo");
  // The entry keeps the spelling it had, although Create was given capitals.
  EXPECT_EQ(fixture::Names(dir.path()), std::vector<std::string>{"vettrix.log"});
}

TEST(HostContract, AByteFileIsReadFromAnyPlaceAndItsNameFoundAsEveryName) {
  TempDir dir;
  MakeEntries(dir, kBaseDirectory);
  ByteFile file;
  ASSERT_EQ(file.Open(DosName(dir, "BASES\\04_1999.KVB")), DosOk);
  // 31 bytes with the CR LF, which a byte file gives back unconverted.
  const std::string whole = "contents of bases/04_1999.kvb\r\n";
  DosError error = DosOk;
  char bytes[64] = {};
  EXPECT_EQ(file.Read(bytes, 8, error), 8);
  EXPECT_EQ(std::string(bytes, 8), "contents");
  // 31 - 4 = 27, so four bytes are left, and the read that asks for 64 gives just those.
  EXPECT_EQ(file.Seek(-4, SeekFrom::End, error), static_cast<std::int64_t>(whole.size()) - 4);
  EXPECT_EQ(file.Read(bytes, sizeof bytes, error), 4);
  EXPECT_EQ(std::string(bytes, 4), "vb\r\n");
  EXPECT_EQ(file.Read(bytes, sizeof bytes, error), 0);  // the end
  EXPECT_EQ(file.Seek(9, SeekFrom::Start, error), 9);
  // From 9 on by 3 to 12, just past "contents of ", where "bases" begins.
  EXPECT_EQ(file.Seek(3, SeekFrom::Current, error), 12);
  EXPECT_EQ(file.Read(bytes, 5, error), 5);
  EXPECT_EQ(std::string(bytes, 5), "bases");
  // A place before the start is refused; the test asks for an error but leaves open which number
  // it is.
  EXPECT_EQ(file.Seek(-1, SeekFrom::Start, error), -1);
  EXPECT_NE(error, DosOk);
  EXPECT_EQ(file.Close(), DosOk);
  // Once closed, the object answers a second Close and a Read with DosFileNotOpen, and it can be
  // opened again, as the calls below do.
  EXPECT_EQ(file.Close(), DosFileNotOpen);
  EXPECT_EQ(file.Read(bytes, 1, error), -1);
  EXPECT_EQ(error, DosFileNotOpen);

  EXPECT_EQ(file.Open(DosName(dir, "bases\\05_1999.kvb")), DosFileNotFound);
  EXPECT_EQ(file.Open(DosName(dir, "none\\05_1999.kvb")), DosPathNotFound);
  EXPECT_EQ(file.Open(DosName(dir, "bases\\old")), DosAccessDenied);
}

// Takes PATH to be set and not empty wherever the tests run. A variable that is not set gives no
// value at all, which a caller can tell from an empty one.
TEST(HostContract, AnEnvironmentVariableIsItsValueOrNothing) {
  const std::optional<std::string> path = EnvironmentValue("PATH");
  ASSERT_TRUE(path.has_value());
  EXPECT_FALSE(path->empty());
  EXPECT_EQ(EnvironmentValue("KV_NO_SUCH_VARIABLE_SET_ANYWHERE"), std::nullopt);
}

// Two LogFile objects in one process stand in for two runs that share a log.
TEST(HostContract, ALogIsEmptiedAtItsStartAndEachEntryIsInTheFileAsItIsWritten) {
  TempDir dir;
  WriteFile(dir / "vettrix.log", "an old log that is longer\r\n");
  LogFile log;
  ASSERT_EQ(log.Start(DosName(dir, "VETTRIX.LOG")), DosOk);
  EXPECT_EQ(ReadFile(dir / "vettrix.log"), "");
  ASSERT_EQ(log.Write("first entry\r\n"), DosOk);
  // Read while the log is still open, so an entry held back in a buffer until Close would fail
  // here.
  EXPECT_EQ(ReadFile(dir / "vettrix.log"), "first entry\r\n");
  {
    // A neighbouring run empties the log and writes its own first entry.
    LogFile neighbour;
    // log is still open here, so its hold on the file must not keep another Start from opening and
    // emptying it.
    ASSERT_EQ(neighbour.Start(DosName(dir, "vettrix.log")), DosOk);
    ASSERT_EQ(neighbour.Write("its entry\r\n"), DosOk);
    ASSERT_EQ(neighbour.Close(), DosOk);
  }
  // The next entry goes to the end as it now stands: no hole where the old end was.
  ASSERT_EQ(log.Write("second entry\r\n"), DosOk);
  ASSERT_EQ(log.Close(), DosOk);
  // log had written 13 bytes and the neighbour left 11. Writing on from its own old place would
  // leave a gap of two bytes before "second entry".
  EXPECT_EQ(ReadFile(dir / "vettrix.log"), "its entry\r\nsecond entry\r\n");
  EXPECT_EQ(fixture::Names(dir.path()), std::vector<std::string>{"vettrix.log"});
  EXPECT_EQ(log.Write("after its close"), DosFileNotOpen);
  EXPECT_EQ(log.Close(), DosFileNotOpen);
  // Start creates no missing directory on the way to the log.
  EXPECT_EQ(LogFile().Start(DosName(dir, "none\\vettrix.log")), DosPathNotFound);
}

}  // namespace
}  // namespace platform
