// A file opened to write that is one of the run's files read is refused (5) and left as it was,
// whichever name leads to it; any other file is written as ever. The same on every host.

#include "platform/files_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/log_file.h"
#include "platform/test_support.h"
#include "platform/text_writer.h"

namespace platform {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

std::string DosName(const TempDir& dir, std::string_view relative) {
  return dir.path() + "\\" + std::string(relative);
}

const std::string kBase = "a base's records\r\n";
const std::string kNotes = "the sysop's notes\r\n";

TEST(FilesRead, AWriterOfAFileReadIsRefusedBeforeItEmptiesOrAppendsAndAnyOtherFileIsWritten) {
  const struct {
    const char* what;
    std::function<DosError(const std::string& name, const FilesRead& read)> open;
  } writers[] = {
      {"LogFile::Start",
       [](const std::string& name, const FilesRead& read) { return LogFile().Start(name, &read); }},
      {"TextWriter::Create",
       [](const std::string& name, const FilesRead& read) {
         return TextWriter().Create(name, &read);
       }},
      {"TextWriter::Append",
       [](const std::string& name, const FilesRead& read) {
         return TextWriter().Append(name, &read);
       }},
  };
  const struct {
    const char* what;
    std::function<void(const TempDir& dir, FilesRead& read)> add;
  } reads[] = {
      {"by its name in another case",
       [](const TempDir& dir, FilesRead& read) {
         read.AddName(DosName(dir, "BASES\\04_1999.KVB"));
       }},
      {"by a pattern",
       [](const TempDir& dir, FilesRead& read) { read.AddPattern(DosName(dir, "bases\\*.KVB")); }},
  };
  for (const auto& writer : writers) {
    for (const auto& added : reads) {
      SCOPED_TRACE(std::string(writer.what) + ", the base read " + added.what);
      TempDir dir;
      std::filesystem::create_directory(dir / "bases");
      WriteFile(dir / "bases/04_1999.kvb", kBase);
      WriteFile(dir / "notes.txt", kNotes);
      // A second name of the base, where a log would be.
      std::filesystem::create_hard_link(dir / "bases/04_1999.kvb", dir / "vettrix.log");
      FilesRead read;
      added.add(dir, read);
      EXPECT_EQ(writer.open(DosName(dir, "vettrix.log"), read), DosAccessDenied);
      EXPECT_EQ(ReadFile(dir / "bases/04_1999.kvb"), kBase);
      EXPECT_EQ(writer.open(DosName(dir, "notes.txt"), read), DosOk);
    }
  }
}

TEST(FilesRead, AFileReadIsKnownAsItIsWhenTheWriterOpensNotWhenItWasAdded) {
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", kBase);
  FilesRead read;
  read.AddPattern(DosName(dir, "*.kvb"));
  // The base is replaced by a new file, as a repair replaces it, and a log made a second name
  // of that file.
  WriteFile(dir / "new", kBase);
  std::filesystem::rename(dir / "new", dir / "04_1999.kvb");
  std::filesystem::create_hard_link(dir / "04_1999.kvb", dir / "vettrix.log");
  EXPECT_EQ(LogFile().Start(DosName(dir, "vettrix.log"), &read), DosAccessDenied);
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), kBase);
}

TEST(FilesRead, ALogOfOneNameIsRefusedWhereAFileReadIsThatNameOrALinkToIt) {
  const struct {
    const char* what;
    std::function<void(const TempDir& dir, FilesRead& read)> add;
    bool link;  // the base read is a symbolic link to the log
  } cases[] = {
      {"the log's own entry, named in another case",
       [](const TempDir& dir, FilesRead& read) { read.AddName(DosName(dir, "VETTRIX.LOG")); },
       false},
      {"a base that is a link to the log",
       [](const TempDir& dir, FilesRead& read) { read.AddPattern(DosName(dir, "bases\\*.kvb")); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(_WIN32)
    if (c.link) continue;  // symbolic links are made by privileged users alone there
#endif
    TempDir dir;
    std::filesystem::create_directory(dir / "bases");
    WriteFile(dir / "vettrix.log", kNotes);
    if (c.link) std::filesystem::create_symlink("../vettrix.log", dir / "bases/04_1999.kvb");
    FilesRead read;
    c.add(dir, read);
    EXPECT_EQ(LogFile().Start(DosName(dir, "vettrix.log"), &read), DosAccessDenied);
    EXPECT_EQ(ReadFile(dir / "vettrix.log"), kNotes);
  }
}

}  // namespace
}  // namespace platform
