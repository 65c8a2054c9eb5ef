#include "areas/area_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "platform/testing.h"

namespace areas {
namespace {

using platform::fixture::TempDir;
using platform::fixture::WriteFile;

AreaConfig ConfigOf(std::vector<FileArea> areas) {
  AreaConfig config;
  config.areas = std::move(areas);
  return config;
}

class AreaFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTestSeams();
    std::filesystem::create_directory(dir / "news");
    WriteFile(dir / "news/Report.ZIP", "report");
    WriteFile(dir / "news/other.txt", "123456789");
    WriteFile(dir / "news/.hidden", "h");
    WriteFile(dir / "news/files.bbs", "list");
    std::filesystem::create_directory(dir / "news/sub");
  }
  TempDir dir;
};

TEST_F(AreaFilesTest, FindsAnAreaByItsTagInAnyCaseAndLooksAtItsDirectory) {
  const AreaFiles files(ConfigOf({{"News", dir / "news", false, "c", 1},
                                  {"PASS", "", true, "c", 2},
                                  {"GONE", dir / "gone", false, "c", 3}}));
  ASSERT_NE(files.Find("NEWS"), nullptr);
  EXPECT_EQ(files.Find("news")->Kind(), AreaKind::Files);
  EXPECT_EQ(files.Find("news")->Index(), 0u);
  EXPECT_EQ(files.Find("Pass")->Kind(), AreaKind::Passthrough);
  EXPECT_EQ(files.Find("GONE")->Kind(), AreaKind::DirectoryMissing);
  EXPECT_EQ(files.Find("NONE"), nullptr);
}

TEST_F(AreaFilesTest, FindsARecordedFileByTheNameRules) {
  const AreaFiles files(ConfigOf({{"NEWS", dir / "news", false, "c", 1}}));
  const Area& news = *files.Find("NEWS");
  struct Case {
    const char* name;
    FoundFile::What what;
    const char* entry;
  };
  const Case cases[] = {
      {"Report.ZIP", FoundFile::What::Regular, "Report.ZIP"},
      {"REPORT.ZIP", FoundFile::What::Regular, "Report.ZIP"},
      {"other.txt", FoundFile::What::Regular, "other.txt"},
      {"sub", FoundFile::What::NotRegular, "sub"},
      {"missing.zip", FoundFile::What::Missing, ""},
      {"../news/other.txt", FoundFile::What::Missing, ""},
      {"sub/x", FoundFile::What::Missing, ""},
      {"sub\\x", FoundFile::What::Missing, ""},
      {"C:other.txt", FoundFile::What::Missing, ""},
      {"..", FoundFile::What::Missing, ""},
      {"", FoundFile::What::Missing, ""},
  };
  for (const Case& c : cases) {
    const FoundFile found = FindAreaFile(news, c.name);
    EXPECT_EQ(found.what, c.what) << c.name;
    EXPECT_EQ(found.entryName, c.entry) << c.name;
  }
  EXPECT_EQ(FindAreaFile(news, "other.txt").size, 9u);
  // One file has one path, however a line writes its name.
  EXPECT_EQ(FindAreaFile(news, "report.zip").hostPath, FindAreaFile(news, "Report.ZIP").hostPath);
  EXPECT_EQ(std::filesystem::path(FindAreaFile(news, "report.zip").hostPath).filename(),
            "Report.ZIP");
}

#if !defined(_WIN32)
TEST_F(AreaFilesTest, ALinkIsReadThroughToAPlainFileAndNeverSwept) {
  std::filesystem::create_symlink("other.txt", dir / "news/link.txt");
  std::filesystem::create_symlink("sub", dir / "news/dirlink");
  std::filesystem::create_symlink("/dev/zero", dir / "news/zero");
  const AreaFiles files(ConfigOf({{"NEWS", dir / "news", false, "c", 1}}));
  const Area& news = *files.Find("NEWS");
  std::vector<char> piece(4096);
  const FoundFile link = FindAreaFile(news, "link.txt");
  ASSERT_EQ(link.what, FoundFile::What::Regular);
  EXPECT_EQ(ReadFileFacts(link.hostPath, piece).crc, 0xCBF43926u);
  // What is not a plain file once open is refused, never read for ever.
  EXPECT_EQ(ReadFileFacts(FindAreaFile(news, "dirlink").hostPath, piece).error,
            platform::DosAccessDenied);
  EXPECT_EQ(ReadFileFacts(FindAreaFile(news, "zero").hostPath, piece).error,
            platform::DosAccessDenied);
  std::vector<std::string> names;
  for (const FoundFile& file : ListAreaFiles(news).files) names.push_back(file.entryName);
  EXPECT_EQ(names, (std::vector<std::string>{"Report.ZIP", "other.txt"}));
}
#endif

TEST(AreaDirectory, EndsInTheSeparatorItsPathIsWrittenWith) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/srv/news", "/srv/news/"},
      {"/srv/news/", "/srv/news/"},
      {"C:\\files\\news", "C:\\files\\news\\"},
      {"C:\\files\\news\\", "C:\\files\\news\\"},
      {"C:/files\\news", "C:/files\\news/"},
      {"news", "news/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Area(FileArea{"A", c.path, false, "c", 1}, 0, AreaKind::Files).Directory(),
              c.directory)
        << c.path;
  }
}

TEST_F(AreaFilesTest, ReadsAFilesSizeAndCrcInPieces) {
  std::string bytes(100000, 'x');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(dir / "news/big.bin", bytes);
  std::vector<char> piece(4096);
  std::size_t counted = 0;
  const FileFacts facts = ReadFileFacts(
      dir / "news/big.bin", piece,
      [](void* context, std::size_t count) { *static_cast<std::size_t*>(context) += count; },
      &counted);
  EXPECT_EQ(facts.error, platform::DosOk);
  EXPECT_EQ(facts.size, bytes.size());
  EXPECT_EQ(counted, bytes.size());
  std::vector<char> whole(200000);
  EXPECT_EQ(ReadFileFacts(dir / "news/big.bin", whole).crc, facts.crc);
  // The CRC's published check value of "123456789".
  EXPECT_EQ(ReadFileFacts(dir / "news/other.txt", whole).crc, 0xCBF43926u);
  EXPECT_EQ(ReadFileFacts(dir / "news/sub", piece).error, platform::DosAccessDenied);
  EXPECT_EQ(ReadFileFacts(dir / "news/none", piece).error, platform::DosFileNotFound);
}

TEST_F(AreaFilesTest, ListsThePlainFilesLeavingOutDotNamesAndFilesBbs) {
  const AreaFiles files(ConfigOf({{"NEWS", dir / "news", false, "c", 1}}));
  std::vector<std::string> names;
  for (const FoundFile& file : ListAreaFiles(*files.Find("NEWS")).files) {
    names.push_back(file.entryName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Report.ZIP", "other.txt"}));
}

// A file written while it is read (a toss under way, a writer that never stops): the read
// stops at the size the file had when opened, and the facts say that it changed.
TEST_F(AreaFilesTest, AFileThatChangesWhileReadIsReadToItsSizeAtOpenAndSaidToHaveChanged) {
  const std::string path = dir / "news/moving.bin";
  const std::string bytes(64 * 1024, 'm');
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    bool changed;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, false},
      {"grown",
       [](const std::string& at) {
         std::ofstream(at, std::ios::binary | std::ios::app) << std::string(100000, 'g');
       },
       true},
      {"cut short", [](const std::string& at) { std::filesystem::resize_file(at, 5000); }, true},
      {"written in place",
       [](const std::string& at) {
         std::fstream file(at, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(60000);
         file << 'w';
       },
       true},
  };
  struct Reading {
    const Case* current;
    const std::string* path;
    int pieces = 0;
  };
  for (const Case& c : cases) {
    WriteFile(path, bytes);
    // Long ago, so that a change now has a time of its own on any file system.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    Reading reading{&c, &path};
    std::vector<char> piece(4096);
    const FileFacts facts = ReadFileFacts(
        path, piece,
        [](void* context, std::size_t) {
          auto& reading = *static_cast<Reading*>(context);
          if (reading.pieces++ == 0) reading.current->change(*reading.path);
        },
        &reading);
    EXPECT_EQ(facts.error, platform::DosOk) << c.name;
    EXPECT_EQ(facts.changed, c.changed) << c.name;
    // Never more than the file held when it was opened.
    EXPECT_LE(facts.size, bytes.size()) << c.name;
    EXPECT_LE(reading.pieces, static_cast<int>(bytes.size() / piece.size())) << c.name;
  }
}

}  // namespace
}  // namespace areas
