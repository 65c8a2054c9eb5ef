#include "areas/archive_member.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/ascii_case.h"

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

// A reader of the formats and of those filters whose call answers ARCHIVE_OK. A call that
// answers otherwise has registered its filter all the same: the reader is made again without.
ArchiveReader NewReader(const ArchiveFunctions& calls, std::span<const FilterSupport> filters) {
  std::vector<FilterSupport> wanted(filters.begin(), filters.end());
  for (;;) {
    ArchiveReader reader(calls.archive_read_new(), {calls.archive_read_free});
    if (!reader) return reader;
    for (SupportCall ArchiveFunctions::*format : kFormats) {
      if ((calls.*format)(reader.get()) != ARCHIVE_OK) return nullptr;
    }
    const auto refused = std::find_if(wanted.begin(), wanted.end(), [&](FilterSupport filter) {
      return filter(calls, reader.get()) != ARCHIVE_OK;
    });
    if (refused == wanted.end()) return reader;
    wanted.erase(refused);
  }
}

// libarchive's callbacks over the caller's bytes.
struct Source {
  const ArchiveFunctions& calls;
  ArchiveBytes& archive;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockSize);
};

la_ssize_t ReadCallback(struct archive* a, void* data, const void** buffer) {
  Source& source = *static_cast<Source*>(data);
  *buffer = source.block.get();
  const long long got = source.archive.Read(source.block.get(), kBlockSize);
  if (got < 0) {
    source.calls.archive_set_error(a, EIO, "the archive cannot be read");
    return ARCHIVE_FATAL;
  }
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
Read ReadMember(const ArchiveFunctions& calls, struct archive* reader, std::string& bytes) {
  bytes.clear();
  std::array<char, 16 * 1024> chunk;
  for (;;) {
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
bool PassOver(const ArchiveFunctions& calls, struct archive* reader, std::int64_t& passed) {
  for (;;) {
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

std::optional<std::string> ReadDescriptionMember(const ArchiveLibrary& library,
                                                 ArchiveBytes& archive) {
  return ReadDescriptionMemberWith(library, archive, kFilters);
}

std::optional<std::string> ReadDescriptionMemberWith(const ArchiveLibrary& library,
                                                     ArchiveBytes& archive,
                                                     std::span<const FilterSupport> filters) {
  const ArchiveFunctions& calls = library.Functions();
  const ArchiveReader reader = NewReader(calls, filters);
  if (!reader) return std::nullopt;
  Source source{calls, archive};
  if (calls.archive_read_set_read_callback(reader.get(), ReadCallback) != ARCHIVE_OK ||
      calls.archive_read_set_seek_callback(reader.get(), SeekCallback) != ARCHIVE_OK ||
      calls.archive_read_set_callback_data(reader.get(), &source) != ARCHIVE_OK ||
      calls.archive_read_open1(reader.get()) != ARCHIVE_OK) {
    return std::nullopt;
  }
  std::optional<std::string> sdi;
  std::string bytes;
  std::int64_t bytesPassed = 0;
  for (int passed = 0; passed <= MostMembersPassedOver; ++passed) {
    struct archive_entry* entry = nullptr;
    const int status = calls.archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return sdi;
    // A warning leaves the entry whole (a name in another character set, say).
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::nullopt;
    const Member member = MemberOf(calls, entry);
    if (member == Member::Diz || (member == Member::Sdi && !sdi)) {
      const Read read = ReadMember(calls, reader.get(), bytes);
      if (read == Read::Failed) return std::nullopt;
      if (read == Read::Whole && member == Member::Diz) return bytes;
      if (read == Read::Whole) {
        sdi = bytes;
        continue;
      }
      // A member too large is passed over as if it were not there, what is left of it counted
      // as any other member's data.
    }
    if (!PassOver(calls, reader.get(), bytesPassed)) return std::nullopt;
  }
  return sdi;
}

}  // namespace areas
