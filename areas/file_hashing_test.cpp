#include "areas/file_hashing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/crc32.h"
#include "platform/entry_facts.h"
#include "platform/test_support.h"
#include "platform/testing.h"

namespace areas {
namespace {

using platform::fixture::TempDir;
using platform::fixture::WriteFile;

// A plain file as FindAreaFile finds it.
FoundFile Plain(const std::string& path, std::uint64_t size) {
  FoundFile file;
  file.what = FoundFile::What::Regular;
  file.hostPath = path;
  file.size = size;
  const platform::EntryFacts facts = platform::LookAtEntry(path);
  file.device = facts.device;
  file.file = facts.file;
  return file;
}

std::uint32_t CrcOf(const std::string& bytes) {
  return Crc32(0, std::span(bytes.data(), bytes.size()));
}

TEST(FileHashing, GivesEachFilesFactsReadOnceWithOrWithoutWorkers) {
  platform::ResetTestSeams();
  TempDir dir;
  std::vector<std::string> contents;
  std::vector<FoundFile> files;
  for (int n = 0; n < 6; ++n) {
    contents.push_back(std::string(100000 + n * 4099, static_cast<char>('a' + n)));
    WriteFile(dir / ("f" + std::to_string(n)), contents.back());
    files.push_back(Plain(dir / ("f" + std::to_string(n)), contents.back().size()));
  }
  for (unsigned workers : {0u, 1u, 4u}) {
    FileHashing hashing(workers);
    for (const FoundFile& file : files) hashing.Ask(file);
    // Asked again, as a second line recording the same file does: still one file.
    hashing.Ask(files[2]);
    for (std::size_t n = 0; n < files.size(); ++n) {
      const FileFacts facts = hashing.Facts(files[n]);
      EXPECT_EQ(facts.error, platform::DosOk) << workers;
      EXPECT_EQ(facts.size, contents[n].size()) << workers;
      EXPECT_EQ(facts.crc, CrcOf(contents[n])) << workers;
    }
    EXPECT_EQ(hashing.Facts(files[2]).crc, CrcOf(contents[2]));
    const HashingProgress progress = hashing.Progress();
    EXPECT_EQ(progress.filesAsked, 6) << workers;
    EXPECT_EQ(progress.filesDone, 6) << workers;
    std::uint64_t bytes = 0;
    for (const std::string& content : contents) bytes += content.size();
    EXPECT_EQ(progress.bytesDone, bytes) << workers;
    EXPECT_EQ(progress.bytesAsked, bytes) << workers;
  }
}

TEST(FileHashing, AFileNotAskedForIsReadByItsCallerAndAFailureIsItsFact) {
  platform::ResetTestSeams();
  TempDir dir;
  WriteFile(dir / "late", "123456789");
  FileHashing hashing(2);
  EXPECT_EQ(hashing.Facts(Plain(dir / "late", 9)).crc, 0xCBF43926u);
  EXPECT_EQ(hashing.Facts(Plain(dir / "gone", 9)).error, platform::DosFileNotFound);
}

}  // namespace
}  // namespace areas
