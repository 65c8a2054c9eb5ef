#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "areas/archive_library.h"
#include "areas/description_source.h"
#include "platform/byte_file.h"

// The description member of an archive (FILE_ID.DIZ, else DESC.SDI), read through the
// libarchive functions that the caller has loaded, from bytes that the caller reads:
// libarchive opens no file of its own, and nothing of the archive is written anywhere. Only the
// formats and filters that file echoes carry are read.

namespace areas {

// The bytes of an archive, as the archive reader asks for them.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  // Reads up to size bytes from the current place into into: gives the count (0 at the end),
  // or -1 when they cannot be read.
  virtual long long Read(char* into, std::size_t size) = 0;
  // Moves the current place to offset from from: gives the new place, or -1.
  virtual std::int64_t Seek(std::int64_t offset, platform::SeekFrom from) = 0;
};

// An archive's bytes in memory; bytes must outlive it.
class ArchiveInMemory : public ArchiveBytes {
 public:
  explicit ArchiveInMemory(std::string_view bytes) : bytes_(bytes) {}
  long long Read(char* into, std::size_t size) override;
  std::int64_t Seek(std::int64_t offset, platform::SeekFrom from) override;

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// An archive's bytes in an open file.
class ArchiveInFile : public ArchiveBytes {
 public:
  explicit ArchiveInFile(platform::ByteFile& file) : file_(file) {}
  long long Read(char* into, std::size_t size) override;
  std::int64_t Seek(std::int64_t offset, platform::SeekFrom from) override;

 private:
  platform::ByteFile& file_;
};

// The bounds of a reading: a member larger than MostMemberBytes is not taken; the search
// stops after MostMembersPassedOver members (as many as a directory may list), or once the
// members passed over have given MostBytesPassedOver bytes (which a compression bomb reaches at
// once).
constexpr std::size_t MostMemberBytes = 64 * 1024;
constexpr int MostMembersPassedOver = 1'000'000;
constexpr std::int64_t MostBytesPassedOver = 64 * 1024 * 1024;

// What one reading of an archive may take before it is given up (StoppedFor): its time, the
// processor time of the thread that reads (so that a host busy with other work does not give
// up what it would read alone; a reading that waits for the disk is bounded by its input), the
// bytes it reads of the archive, and the ending signal that the run records (asked for in
// every read that libarchive asks of the archive, and between members); and the members it
// passes over before it stops (not given up: it found none).
struct ReadingBounds {
  int mostMembersPassedOver = MostMembersPassedOver;
  std::int64_t mostNanoseconds = 1'000'000'000;
  std::int64_t mostInputBytes = 64 * 1024 * 1024;
  int (*recordedSignal)() = nullptr;  // platform::RecordedSignal where null
  std::int64_t (*clock)() = nullptr;  // platform::ThreadProcessorNanoseconds where null
};

// The bytes of the archive's description member: a plain file named FILE_ID.DIZ at its top
// level (in any letter case, its name alone or after "./"), else one named DESC.SDI; the first
// of each name counts. No bytes when the archive holds neither within the bounds, the member
// is larger than MostMemberBytes, or the archive cannot be read to the member's end (not an
// archive of the formats read, damaged, encrypted, cut short). Stopped, and no bytes, where
// the archive's own header gives a directory larger than IsDirectoryTooLarge lets libarchive
// read (libarchive is then not asked), or where the reading passes a ReadingBounds bound.
// Memory that libarchive cannot have (its ENOMEM, a reader it cannot make) throws
// std::bad_alloc, as memory that this code cannot have does: it is never "no description".
// Read: ZIP, RAR (4 and 5), 7-Zip, LHA/LZH, CAB and tar, plain or packed by gzip, bzip2 or xz
// where libarchive reads them itself (a filter that would start an external program is left
// out).
DescriptionMember ReadDescriptionMember(const ArchiveLibrary& library, ArchiveBytes& archive);

// The support call of a libarchive filter for reader, made through calls
// (calls.archive_read_support_filter_gzip, say).
using FilterSupport = int (*)(const ArchiveFunctions& calls, struct archive* reader);
// ReadDescriptionMember with these filters in place of gzip, bzip2 and xz (a filter whose call
// answers other than ARCHIVE_OK, ARCHIVE_WARN: it would start an external program, is left
// out), and with these bounds.
DescriptionMember ReadDescriptionMemberWith(const ArchiveLibrary& library, ArchiveBytes& archive,
                                            std::span<const FilterSupport> filters,
                                            const ReadingBounds& bounds = {});
// The filters that ReadDescriptionMember reads with.
std::span<const FilterSupport> DescriptionFilters();

}  // namespace areas
