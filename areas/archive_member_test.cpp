#include "areas/archive_member.h"

#include <archive.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <string>

#include "areas/archive_test_support.h"
#include "platform/byte_file.h"

namespace areas {
namespace {

using fixture::ReadFile;
using fixture::RunIn;
using fixture::TempDir;
using fixture::WriteFile;

const std::string Diz = "Best tool v1.0\r\n  for sysops\r\n";
const std::string Sdi = "Sdi text";

// Each test reads through libarchive's functions, loaded for it.
class ArchiveMember : public ::testing::Test {
 protected:
  // The description member of the archive file name in dir, read through the host layer.
  std::optional<std::string> MemberOfFile(const TempDir& dir, const std::string& name) {
    platform::ByteFile file;
    EXPECT_EQ(file.Open(dir / name), platform::DosOk);
    ArchiveInFile bytes(file);
    return ReadDescriptionMember(library, bytes).bytes;
  }

  std::optional<std::string> MemberOfBytes(const std::string& bytes) {
    ArchiveInMemory archive(bytes);
    return ReadDescriptionMember(library, archive).bytes;
  }

  const ArchiveLibrary library = fixture::LoadArchiveLibraryForTest();
};

TEST_F(ArchiveMember, TheDescriptionMemberIsReadFromEveryFormatMade) {
  SKIP_WITHOUT_ARCHIVERS();
  const struct {
    const char* archive;
    const char* command;  // run in a directory of FILE_ID.DIZ, tool.exe and sub/FILE_ID.DIZ
  } cases[] = {
      {"a.zip", "zip -q a.zip tool.exe FILE_ID.DIZ sub/FILE_ID.DIZ"},
      {"b.zip", "zip -q -0 b.zip FILE_ID.DIZ tool.exe"},  // stored, not deflated
      {"c.7z", "bsdtar --format 7zip -cf c.7z tool.exe FILE_ID.DIZ"},
      {"d.tar", "bsdtar -cf d.tar sub tool.exe FILE_ID.DIZ"},
      {"e.tgz", "bsdtar -czf e.tgz tool.exe ./FILE_ID.DIZ"},
      {"f.tar.bz2", "bsdtar -cjf f.tar.bz2 tool.exe FILE_ID.DIZ"},
      {"g.tar.xz", "bsdtar -cJf g.tar.xz tool.exe FILE_ID.DIZ"},
  };
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", Diz);
  WriteFile(dir / "tool.exe", std::string(100000, 'x') + "MZ");
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub/FILE_ID.DIZ", "not at the top level");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    RunIn(dir, c.command);
    EXPECT_EQ(MemberOfFile(dir, c.archive), Diz);
    EXPECT_EQ(MemberOfBytes(ReadFile(dir / c.archive)), Diz);
  }
}

TEST_F(ArchiveMember, FileIdDizInAnyCaseComesBeforeDescSdiAndNeitherIsNothing) {
  SKIP_WITHOUT_ARCHIVERS();
  const struct {
    const char* command;
    std::optional<std::string> expected;
  } cases[] = {
      {"zip -q x.zip file_id.diz", "lower"},
      {"zip -q x.zip File_Id.Diz DESC.SDI", "mixed"},
      {"zip -q x.zip DESC.SDI File_Id.Diz", "mixed"},  // DESC.SDI first, FILE_ID.DIZ still wins
      {"zip -q x.zip DESC.SDI", Sdi},
      {"zip -q x.zip tool.exe", std::nullopt},
      // Only at the top level, and only a plain file.
      {"zip -q x.zip sub/FILE_ID.DIZ", std::nullopt},
      {"ln -s tool.exe FILE_ID.DIZ && zip -q -y x.zip FILE_ID.DIZ", std::nullopt},
      {"bsdtar -cf x.zip -s '|^|../|' file_id.diz", std::nullopt},
      {"bsdtar -P -cf x.zip -s '|^|/|' file_id.diz", std::nullopt},
      // Encrypted: no passphrase is asked for.
      {"zip -q -P secret x.zip File_Id.Diz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    WriteFile(dir / "file_id.diz", "lower");
    WriteFile(dir / "File_Id.Diz", "mixed");
    WriteFile(dir / "DESC.SDI", Sdi);
    WriteFile(dir / "tool.exe", "MZ");
    std::filesystem::create_directory(dir / "sub");
    WriteFile(dir / "sub/FILE_ID.DIZ", "not at the top level");
    RunIn(dir, c.command);
    EXPECT_EQ(MemberOfFile(dir, "x.zip"), c.expected);
  }
}

TEST_F(ArchiveMember, AMemberUpTo64KiBIsTakenALargerOneIsNot) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", std::string(MostMemberBytes, 'd'));
  RunIn(dir, "zip -q fits.zip FILE_ID.DIZ");
  WriteFile(dir / "FILE_ID.DIZ", std::string(MostMemberBytes + 1, 'd'));
  WriteFile(dir / "DESC.SDI", Sdi);
  RunIn(dir, "zip -q large.zip FILE_ID.DIZ && zip -q large-sdi.zip FILE_ID.DIZ DESC.SDI");
  EXPECT_EQ(MemberOfFile(dir, "fits.zip"), std::string(MostMemberBytes, 'd'));
  EXPECT_EQ(MemberOfFile(dir, "large.zip"), std::nullopt);
  // One too large is as if it were not there.
  EXPECT_EQ(MemberOfFile(dir, "large-sdi.zip"), Sdi);
}

TEST_F(ArchiveMember, ADamagedArchiveGivesNothing) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", std::string(4000, 'a') + "Best tool");
  RunIn(dir, "zip -q a.zip FILE_ID.DIZ && bsdtar --format 7zip -cf a.7z FILE_ID.DIZ");
  const std::string zip = ReadFile(dir / "a.zip");
  ASSERT_EQ(MemberOfBytes(zip), std::string(4000, 'a') + "Best tool");
  // The deflated data of the member begins after its local header (30 bytes and the name).
  std::string flipped = zip;
  for (std::size_t i = 30 + 11 + 2; i < 30 + 11 + 12; ++i)
    flipped[i] = static_cast<char>(~flipped[i]);
  const std::string sevenZip = ReadFile(dir / "a.7z");
  const std::string cases[] = {
      "",
      "PK\x03\x04 not a zip at all",
      std::string(1000, '\0'),
      zip.substr(0, zip.size() / 2),
      flipped,
      sevenZip.substr(0, sevenZip.size() - 10),
      "Rar!\x1a\x07\x00 garbage after the mark",
      "Rar!\x1a\x07\x01\x00 garbage after the mark",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 16)));
    EXPECT_EQ(MemberOfBytes(bytes), std::nullopt);
  }
}

TEST_F(ArchiveMember, ACompressionBombGivesNothingAtOnce) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", "Best tool");
  // A member of 100 MiB of zeros before the description, and a description of 100 MiB.
  RunIn(dir,
        "head -c 100M /dev/zero > zeros.bin && bsdtar -czf before.tgz zeros.bin FILE_ID.DIZ && "
        "zip -q before.zip zeros.bin FILE_ID.DIZ && mv zeros.bin FILE_ID.DIZ && "
        "zip -q huge.zip FILE_ID.DIZ && rm FILE_ID.DIZ");
  for (const char* bomb : {"before.tgz", "before.zip", "huge.zip"}) {
    SCOPED_TRACE(bomb);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MemberOfFile(dir, bomb), std::nullopt);
    // 64 MiB unpacked at most, well within this on any machine that runs the tests.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

TEST_F(ArchiveMember, TheSearchStopsAfterTheMostMembersPassedOver) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", "Best tool");
  RunIn(dir,
        "mkdir m && cd m && seq -w 1 100 | xargs touch && cd .. && "
        "bsdtar -cf within.tar m/0* m/1* FILE_ID.DIZ && touch m/x && "
        "bsdtar -cf beyond.tar m FILE_ID.DIZ");
  // 100 members passed over, then the description; and the directory with 101 files.
  ReadingBounds bounds;
  bounds.mostMembersPassedOver = 100;
  for (const auto& [name, expected] :
       {std::pair<std::string, std::optional<std::string>>{"within.tar", "Best tool"},
        {"beyond.tar", std::nullopt}}) {
    SCOPED_TRACE(name);
    platform::ByteFile file;
    ASSERT_EQ(file.Open(dir / name), platform::DosOk);
    ArchiveInFile bytes(file);
    EXPECT_EQ(ReadDescriptionMemberWith(library, bytes, DescriptionFilters(), bounds),
              (DescriptionMember{expected, std::nullopt}));
  }
}

// gzip as a build of libarchive without zlib gives it: by an external program.
int GzipByProgram(const ArchiveFunctions& calls, struct archive* reader) {
  calls.archive_read_support_filter_gzip(reader);
  return ARCHIVE_WARN;
}

int Xz(const ArchiveFunctions& calls, struct archive* reader) {
  return calls.archive_read_support_filter_xz(reader);
}

TEST_F(ArchiveMember, AFilterThatWouldStartAProgramIsNotUsed) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  WriteFile(dir / "FILE_ID.DIZ", Diz);
  RunIn(dir, "bsdtar -czf a.tgz FILE_ID.DIZ && bsdtar -cJf a.txz FILE_ID.DIZ");
  const FilterSupport filters[] = {GzipByProgram, Xz};
  const std::string tgz = ReadFile(dir / "a.tgz");
  const std::string txz = ReadFile(dir / "a.txz");
  ArchiveInMemory gzipped(tgz);
  ArchiveInMemory xzipped(txz);
  EXPECT_EQ(ReadDescriptionMemberWith(library, gzipped, filters).bytes, std::nullopt);
  EXPECT_EQ(ReadDescriptionMemberWith(library, xzipped, filters).bytes, Diz);
}

TEST_F(ArchiveMember, TheBytesInMemoryReadAndSeekAsAFileDoes) {
  const std::string bytes = "0123456789";
  ArchiveInMemory archive(bytes);
  char into[16] = {};
  EXPECT_EQ(archive.Read(into, 4), 4);
  EXPECT_EQ(std::string(into, 4), "0123");
  EXPECT_EQ(archive.Seek(-2, platform::SeekFrom::End), 8);
  EXPECT_EQ(archive.Read(into, sizeof into), 2);
  EXPECT_EQ(archive.Read(into, sizeof into), 0);
  EXPECT_EQ(archive.Seek(-3, platform::SeekFrom::Current), 7);
  EXPECT_EQ(archive.Seek(1, platform::SeekFrom::Start), 1);
  EXPECT_EQ(archive.Seek(-2, platform::SeekFrom::Start), -1);
  EXPECT_EQ(archive.Seek(1, platform::SeekFrom::End), -1);
  EXPECT_EQ(archive.Read(into, 1), 1);
  EXPECT_EQ(into[0], '1');
}

// An archive of 3 MB of stored bytes, then its FILE_ID.DIZ: read in blocks of 64 KiB.
class BoundedReading : public ArchiveMember {
 protected:
  void SetUp() override {
    if (!fixture::ToolInstalled("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    WriteFile(dir / "FILE_ID.DIZ", Diz);
    WriteFile(dir / "big.bin", std::string(3'000'000, 'b'));
    RunIn(dir, "zip -q -0 a.zip big.bin FILE_ID.DIZ");
    bytes = ReadFile(dir / "a.zip");
  }

  DescriptionMember Read(const ReadingBounds& bounds) {
    ArchiveInMemory archive(bytes);
    return ReadDescriptionMemberWith(library, archive, DescriptionFilters(), bounds);
  }

  TempDir dir;
  std::string bytes;
};

int NoSignal() { return 0; }
std::int64_t TenMillisecondsEachReading() {
  static std::int64_t reading = 0;
  return reading += 10'000'000;
}
int Terminated() { return 15; }

TEST_F(BoundedReading, WithinItsBoundsTheMemberIsRead) {
  ReadingBounds bounds;
  bounds.recordedSignal = NoSignal;
  EXPECT_EQ(Read(bounds), (DescriptionMember{Diz, std::nullopt}));
}

TEST_F(BoundedReading, AReadingIsGivenUpPastItsTimeItsInputOrAtASignal) {
  // Each reading of the clock 10 ms after the one before: the second is passed within the
  // reading of the 3 MB, whose blocks are read one clock reading each at least.
  ReadingBounds timed;
  timed.recordedSignal = NoSignal;
  timed.clock = TenMillisecondsEachReading;
  EXPECT_EQ(Read(timed), (DescriptionMember{std::nullopt, StoppedFor::Time}));

  ReadingBounds input;
  input.recordedSignal = NoSignal;
  input.mostInputBytes = 1'000'000;
  EXPECT_EQ(Read(input), (DescriptionMember{std::nullopt, StoppedFor::Input}));

  ReadingBounds signalled;
  signalled.recordedSignal = Terminated;
  EXPECT_EQ(Read(signalled), (DescriptionMember{std::nullopt, StoppedFor::Signal}));
}

// A support call of libarchive's that fails as it does when it cannot allocate.
int OutOfMemory(const ArchiveFunctions& calls, struct archive* reader) {
  calls.archive_set_error(reader, ENOMEM, "Can't allocate data for the filter");
  return ARCHIVE_FATAL;
}

TEST_F(BoundedReading, LibarchivesOutOfMemoryIsThrownNeverNoDescription) {
  const FilterSupport filters[] = {OutOfMemory};
  ArchiveInMemory archive(bytes);
  EXPECT_THROW(ReadDescriptionMemberWith(library, archive, filters), std::bad_alloc);
}

}  // namespace
}  // namespace areas
