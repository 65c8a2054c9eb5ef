#include "areas/archive_member.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "areas/archive_directory.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/ending_signals.h"

namespace areas {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Each gives ARCHIVE_OK when libarchive reads the format or filter itself.
using SupportCall = decltype(ArchiveFunctions::archive_read_support_format_zip);
constexpr std::array<SupportCall ArchiveFunctions::*, 7> kFormats = {
    &ArchiveFunctions::archive_read_support_format_zip,
    &ArchiveFunctions::archive_read_support_format_rar,
    &ArchiveFunctions::archive_read_support_format_rar5,
    &ArchiveFunctions::archive_read_support_format_7zip,
    &ArchiveFunctions::archive_read_support_format_lha,
    &ArchiveFunctions::archive_read_support_format_cab,
    &ArchiveFunctions::archive_read_support_format_tar};
constexpr std::array<FilterSupport, 3> kFilters = {
    [](const ArchiveFunctions& calls, struct archive* reader) {
      return calls.archive_read_support_filter_gzip(reader);
    },
    [](const ArchiveFunctions& calls, struct archive* reader) {
      return calls.archive_read_support_filter_bzip2(reader);
    },
    [](const ArchiveFunctions& calls, struct archive* reader) {
      return calls.archive_read_support_filter_xz(reader);
    }};

// The reader, freed by the library's own call.
struct ArchiveFree {
  decltype(ArchiveFunctions::archive_read_free) free = nullptr;
  void operator()(struct archive* a) const { free(a); }
};
using ArchiveReader = std::unique_ptr<struct archive, ArchiveFree>;

// Memory that libarchive could not have is the run's to report, never "no description".
void ThrowWhereOutOfMemory(const ArchiveFunctions& calls, struct archive* reader) {
  if (calls.archive_errno(reader) == ENOMEM) throw std::bad_alloc();
}

// A reader of the formats and of those filters whose call answers ARCHIVE_OK. A call that
// answers otherwise has registered its filter all the same: the reader is made again without.
// Nothing where a format cannot be had otherwise than for memory.
ArchiveReader NewReader(const ArchiveFunctions& calls, std::span<const FilterSupport> filters) {
  std::vector<FilterSupport> wanted(filters.begin(), filters.end());
  for (;;) {
    ArchiveReader reader(calls.archive_read_new(), {calls.archive_read_free});
    if (!reader) throw std::bad_alloc();  // its one failure
    for (SupportCall ArchiveFunctions::*format : kFormats) {
      if ((calls.*format)(reader.get()) != ARCHIVE_OK) {
        ThrowWhereOutOfMemory(calls, reader.get());
        return nullptr;
      }
    }
    const auto refused = std::find_if(wanted.begin(), wanted.end(), [&](FilterSupport filter) {
      return filter(calls, reader.get()) != ARCHIVE_OK;
    });
    if (refused == wanted.end()) return reader;
    ThrowWhereOutOfMemory(calls, reader.get());
    wanted.erase(refused);
  }
}

// libarchive's callbacks over the caller's bytes, and the bounds of the reading, which they
// hold: a callback only says why it stopped, for nothing may be thrown through libarchive.
struct Source {
  Source(const ArchiveFunctions& functions, ArchiveBytes& bytes, const ReadingBounds& limits)
      : calls(functions), archive(bytes), bounds(limits) {}

  const ArchiveFunctions& calls;
  ArchiveBytes& archive;
  const ReadingBounds& bounds;
  std::int64_t Now() const {
    return bounds.clock != nullptr ? bounds.clock() : platform::ThreadProcessorNanoseconds();
  }

  std::int64_t started = Now();
  std::int64_t inputRead = 0;
  std::optional<StoppedFor> stopped;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockSize);

  // Whether the reading is to stop now, for a signal or its time; once stopped, it stays so.
  bool Stopped() {
    if (stopped) return true;
    const int signal =
        bounds.recordedSignal != nullptr ? bounds.recordedSignal() : platform::RecordedSignal();
    if (signal != 0) {
      stopped = StoppedFor::Signal;
    } else if (Now() - started > bounds.mostNanoseconds) {
      stopped = StoppedFor::Time;
    }
    return stopped.has_value();
  }
};

la_ssize_t ReadCallback(struct archive* a, void* data, const void** buffer) {
  Source& source = *static_cast<Source*>(data);
  *buffer = source.block.get();
  if (source.Stopped()) {
    source.calls.archive_set_error(a, ECANCELED, "the reading of the archive was given up");
    return ARCHIVE_FATAL;
  }
  const std::int64_t room = source.bounds.mostInputBytes - source.inputRead;
  if (room <= 0) {
    source.stopped = StoppedFor::Input;
    source.calls.archive_set_error(a, ECANCELED, "the reading of the archive was given up");
    return ARCHIVE_FATAL;
  }
  const long long got = source.archive.Read(
      source.block.get(), static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, room)));
  if (got < 0) {
    source.calls.archive_set_error(a, EIO, "the archive cannot be read");
    return ARCHIVE_FATAL;
  }
  source.inputRead += got;
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekCallback(struct archive* a, void* data, la_int64_t offset, int whence) {
  Source& source = *static_cast<Source*>(data);
  const platform::SeekFrom from = whence == SEEK_SET   ? platform::SeekFrom::Start
                                  : whence == SEEK_CUR ? platform::SeekFrom::Current
                                                       : platform::SeekFrom::End;
  const std::int64_t at = source.archive.Seek(offset, from);
  if (at < 0) {
    source.calls.archive_set_error(a, EIO, "the archive cannot be read there");
    return ARCHIVE_FATAL;
  }
  return at;
}

enum class Member { Other, Diz, Sdi };

bool IsNamed(std::string_view name, std::string_view wanted) {
  return std::ranges::equal(name, wanted, {}, platform::FoldCase, platform::FoldCase);
}

// Which description member entry is: a plain file at the top level of the archive.
Member MemberOf(const ArchiveFunctions& calls, struct archive_entry* entry) {
  if (calls.archive_entry_filetype(entry) != AE_IFREG) return Member::Other;
  const char* path = calls.archive_entry_pathname(entry);
  if (path == nullptr) return Member::Other;
  std::string_view name = path;
  if (name.starts_with("./")) name.remove_prefix(2);
  if (IsNamed(name, "FILE_ID.DIZ")) return Member::Diz;
  if (IsNamed(name, "DESC.SDI")) return Member::Sdi;
  return Member::Other;
}

enum class Read { Whole, TooLarge, Failed };

// Reads the data of the entry under way into bytes, at most MostMemberBytes of it.
Read ReadMember(Source& source, struct archive* reader, std::string& bytes) {
  const ArchiveFunctions& calls = source.calls;
  bytes.clear();
  std::array<char, 16 * 1024> chunk;
  for (;;) {
    if (source.Stopped()) return Read::Failed;
    const la_ssize_t got = calls.archive_read_data(reader, chunk.data(), chunk.size());
    if (got < 0) return Read::Failed;  // a damaged member, a wrong CRC, an encrypted one
    if (got == 0) return Read::Whole;
    if (bytes.size() + static_cast<std::size_t>(got) > MostMemberBytes) return Read::TooLarge;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// Reads over the data of the entry under way, counting it in passed: false when the archive
// cannot be read on, or passed reaches MostBytesPassedOver. Read rather than skipped, so that
// what is unpacked is counted, however it is packed.
bool PassOver(Source& source, struct archive* reader, std::int64_t& passed) {
  const ArchiveFunctions& calls = source.calls;
  for (;;) {
    if (source.Stopped()) return false;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = calls.archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return true;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return false;
    passed += static_cast<std::int64_t>(size);
    if (passed >= MostBytesPassedOver) return false;
  }
}

}  // namespace

long long ArchiveInMemory::Read(char* into, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - at_);
  bytes_.copy(into, count, at_);
  at_ += count;
  return static_cast<long long>(count);
}

std::int64_t ArchiveInMemory::Seek(std::int64_t offset, platform::SeekFrom from) {
  const std::int64_t base = from == platform::SeekFrom::Start ? 0
                            : from == platform::SeekFrom::Current
                                ? static_cast<std::int64_t>(at_)
                                : static_cast<std::int64_t>(bytes_.size());
  if (offset < -base || offset > static_cast<std::int64_t>(bytes_.size()) - base) return -1;
  at_ = static_cast<std::size_t>(base + offset);
  return static_cast<std::int64_t>(at_);
}

long long ArchiveInFile::Read(char* into, std::size_t size) {
  platform::DosError error = platform::DosOk;
  return file_.Read(into, size, error);
}

std::int64_t ArchiveInFile::Seek(std::int64_t offset, platform::SeekFrom from) {
  platform::DosError error = platform::DosOk;
  return file_.Seek(offset, from, error);
}

std::span<const FilterSupport> DescriptionFilters() { return kFilters; }

DescriptionMember ReadDescriptionMember(const ArchiveLibrary& library, ArchiveBytes& archive) {
  return ReadDescriptionMemberWith(library, archive, kFilters);
}

DescriptionMember ReadDescriptionMemberWith(const ArchiveLibrary& library, ArchiveBytes& archive,
                                            std::span<const FilterSupport> filters,
                                            const ReadingBounds& bounds) {
  const ArchiveFunctions& calls = library.Functions();
  if (IsDirectoryTooLarge(archive)) return {std::nullopt, StoppedFor::Directory};
  if (archive.Seek(0, platform::SeekFrom::Start) != 0) return {};
  const ArchiveReader reader = NewReader(calls, filters);
  if (!reader) return {};
  Source source(calls, archive, bounds);
  // Why a call of libarchive's failed: the reading stopped, memory (thrown), or the archive.
  const auto failed = [&]() -> DescriptionMember {
    if (source.stopped) return {std::nullopt, source.stopped};
    ThrowWhereOutOfMemory(calls, reader.get());
    return {};
  };
  if (calls.archive_read_set_read_callback(reader.get(), ReadCallback) != ARCHIVE_OK ||
      calls.archive_read_set_seek_callback(reader.get(), SeekCallback) != ARCHIVE_OK ||
      calls.archive_read_set_callback_data(reader.get(), &source) != ARCHIVE_OK ||
      calls.archive_read_open1(reader.get()) != ARCHIVE_OK) {
    return failed();
  }
  std::optional<std::string> sdi;
  std::string bytes;
  std::int64_t bytesPassed = 0;
  for (int passed = 0; passed <= bounds.mostMembersPassedOver; ++passed) {
    if (source.Stopped()) return failed();
    struct archive_entry* entry = nullptr;
    const int status = calls.archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return {sdi, std::nullopt};
    // A warning leaves the entry whole (a name in another character set, say).
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return failed();
    const Member member = MemberOf(calls, entry);
    if (member == Member::Diz || (member == Member::Sdi && !sdi)) {
      const Read read = ReadMember(source, reader.get(), bytes);
      if (read == Read::Failed) return failed();
      if (read == Read::Whole && member == Member::Diz) return {bytes, std::nullopt};
      if (read == Read::Whole) {
        sdi = bytes;
        continue;
      }
      // A member too large is passed over as if it were not there, what is left of it counted
      // as any other member's data.
    }
    if (!PassOver(source, reader.get(), bytesPassed)) {
      // The bytes passed over reached their bound: the archive holds more than is read.
      if (bytesPassed >= MostBytesPassedOver && !source.stopped) return {};
      return failed();
    }
  }
  return {sdi, std::nullopt};
}

}  // namespace areas
