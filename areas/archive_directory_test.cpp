#include "areas/archive_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "areas/archive_test_support.h"

namespace areas {
namespace {

using fixture::ReadFile;
using fixture::RunIn;
using fixture::TempDir;
using fixture::WriteFile;

std::string LittleEndian(std::uint64_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i, value >>= 8) bytes.push_back(static_cast<char>(value & 0xFF));
  return bytes;
}

// A ZIP's tail as a packer writes it after its central directory of cdSize bytes at cdOffset:
// the end record, and before it, where zip64 holds, the ZIP64 record at recordAt and its
// locator, the plain record then holding ZIP64's marks.
struct ZipEnd {
  std::uint64_t entries = 1;
  std::uint64_t cdSize = 46;
  std::uint64_t cdOffset = 0;
  bool zip64 = false;
};

std::string ZipTail(const ZipEnd& end, std::uint64_t recordAt) {
  std::string tail;
  if (end.zip64) {
    tail += "PK\6\6" + LittleEndian(44, 8) + LittleEndian(45, 2) + LittleEndian(45, 2) +
            LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(end.entries, 8) +
            LittleEndian(end.entries, 8) + LittleEndian(end.cdSize, 8) +
            LittleEndian(end.cdOffset, 8);
    tail += "PK\6\7" + LittleEndian(0, 4) + LittleEndian(recordAt, 8) + LittleEndian(1, 4);
  }
  const std::uint64_t entries = end.zip64 ? 0xFFFF : end.entries;
  const std::uint64_t size = end.zip64 ? 0xFFFFFFFF : end.cdSize;
  const std::uint64_t offset = end.zip64 ? 0xFFFFFFFF : end.cdOffset;
  tail += "PK\5\6" + LittleEndian(0, 2) + LittleEndian(0, 2) + LittleEndian(entries, 2) +
          LittleEndian(entries, 2) + LittleEndian(size, 4) + LittleEndian(offset, 4) +
          LittleEndian(0, 2);
  return tail;
}

// A ZIP whose end records claim end, after body bytes (its members and directory).
std::string ClaimingZip(const ZipEnd& end, std::size_t body) {
  std::string zip = "PK\3\4" + std::string(body - 4, 'x');
  return zip + ZipTail(end, zip.size());
}

bool TooLarge(const std::string& bytes) {
  ArchiveInMemory archive(bytes);
  return IsDirectoryTooLarge(archive);
}

TEST(ArchiveDirectory, AZipIsRefusedWhereItsEndRecordsClaimMoreThanTheBounds) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const struct {
    const char* what;
    ZipEnd end;
    std::size_t body;
    bool refused;
  } cases[] = {
      {"a small directory", {3, 200, 1000}, 1200, false},
      {"65,535 entries, the most of the plain record", {0xFFFF, 15 * kMiB, 0}, 1000, false},
      {"a directory of 16 MiB", {10, 16 * kMiB, 0}, 1000, false},
      {"a directory of 16 MiB and a byte", {10, 16 * kMiB + 1, 0}, 1000, true},
      {"ZIP64: a million entries", {1'000'000, 1000, 0, true}, 1000, false},
      {"ZIP64: a million entries and one", {1'000'001, 1000, 0, true}, 1000, true},
      {"ZIP64: two million entries", {2'000'000, 1000, 0, true}, 1000, true},
      {"ZIP64: a directory of 5 GiB", {10, 5 * 1024 * kMiB, 0, true}, 1000, true},
      // The directory that libarchive reads runs from the offset given to the end record.
      {"a span of 17 MiB to the end record", {1, 46, 0}, 17 * kMiB, true},
      {"a span of 16 MiB to the end record", {1, 46, 0}, 16 * kMiB, false},
      {"an offset past the end record", {1, 46, 0xFFFFFF0}, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TooLarge(ClaimingZip(c.end, c.body)), c.refused);
  }
}

TEST(ArchiveDirectory, OnlyTheEndRecordThatLibarchiveTakesCounts) {
  constexpr ZipEnd kHuge = {2'000'000, 1000, 0, true};
  // One near the end of a tar's member is the member's; one farther than 16 KiB from the end
  // is not looked for; a ZIP64 locator that names no ZIP64 record leaves the plain one.
  std::string tar(512, '\0');
  tar.replace(257, 5, "ustar");
  tar += "PK\3\4" + std::string(100, 'x') + ZipTail(kHuge, 104) + std::string(1000, '\0');
  EXPECT_FALSE(TooLarge(tar));
  std::string farOff = ClaimingZip(kHuge, 1000) + std::string(17 * 1024, 'x');
  EXPECT_FALSE(TooLarge(farOff));
  std::string noRecord = ClaimingZip(kHuge, 1000);
  noRecord.replace(1000, 4, "XXXX");
  EXPECT_FALSE(TooLarge(noRecord));
  EXPECT_TRUE(TooLarge(ClaimingZip(kHuge, 1000)));
}

// 7-Zip's numbers: the first byte's leading one bits count the bytes after it, low first.
std::string SevenZipNumber(std::uint64_t value) {
  unsigned char first = 0;
  unsigned char mask = 0x80;
  int extra = 0;
  for (; extra < 8; ++extra, mask >>= 1) {
    if (value < (std::uint64_t{1} << (7 * (extra + 1)))) {
      first |= static_cast<unsigned char>(value >> (8 * extra));
      break;
    }
    first |= mask;
  }
  return std::string(1, static_cast<char>(first)) + LittleEndian(value, extra);
}

// A 7-Zip archive's start header naming a header of headerSize bytes, and that header: a
// packed one whose streams unpack to unpacked bytes where unpacked is given.
std::string SevenZip(std::uint64_t headerSize, std::optional<std::uint64_t> unpacked) {
  std::string header;
  if (unpacked) {
    // kEncodedHeader; kPackInfo: at 0, one stream of 16 bytes; kUnpackInfo: one folder of one
    // LZMA coder with its 5 bytes of properties, unpacking to *unpacked bytes.
    header =
        std::string("\x17\x06\x00\x01\x09\x10\x00\x07\x0B\x01\x00\x01\x23\x03\x01\x01\x05", 17) +
        std::string("\x5D\x00\x00\x80\x00\x0C", 6) + SevenZipNumber(*unpacked) +
        std::string("\x00", 1);
    headerSize = header.size();
  } else {
    header = std::string("\x01\x00", 2);
  }
  const std::string packed(16, 'p');
  return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + LittleEndian(0, 4) +
         LittleEndian(packed.size(), 8) + LittleEndian(headerSize, 8) + LittleEndian(0, 4) +
         packed + header;
}

TEST(ArchiveDirectory, ASevenZipArchiveIsRefusedWhereItsHeaderIsLargerThanTheBound) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  EXPECT_FALSE(TooLarge(SevenZip(2, std::nullopt)));
  EXPECT_FALSE(TooLarge(SevenZip(16 * kMiB, std::nullopt)));
  EXPECT_TRUE(TooLarge(SevenZip(16 * kMiB + 1, std::nullopt)));
  EXPECT_FALSE(TooLarge(SevenZip(0, 2793)));
  EXPECT_FALSE(TooLarge(SevenZip(0, 16 * kMiB)));
  EXPECT_TRUE(TooLarge(SevenZip(0, 16 * kMiB + 1)));
  EXPECT_TRUE(TooLarge(SevenZip(0, 1'000'000'000'000)));
  // A packed header cut short is not understood, and libarchive finds what it finds.
  std::string cut = SevenZip(0, 1'000'000'000'000);
  cut.resize(cut.size() - 4);
  EXPECT_FALSE(TooLarge(cut));
}

TEST(ArchiveDirectory, ArchivesThatPackersMakeAreNotRefused) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", "Best tool");
  RunIn(dir,
        "mkdir m && cd m && seq -w 1 300 | xargs touch && cd .. && "
        "zip -qr a.zip m FILE_ID.DIZ && bsdtar --format 7zip -cf b.7z m FILE_ID.DIZ && "
        "bsdtar --format 7zip --options 7zip:compression=store -cf c.7z m FILE_ID.DIZ && "
        "bsdtar -cf d.tar a.zip FILE_ID.DIZ && bsdtar -czf e.tgz m a.zip");
  for (const char* name : {"a.zip", "b.7z", "c.7z", "d.tar", "e.tgz"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TooLarge(ReadFile(dir / name)));
  }
}

}  // namespace
}  // namespace areas
