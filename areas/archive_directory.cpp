#include "areas/archive_directory.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

namespace areas {

namespace {

// The bytes at offset, size of them, or nothing where the archive holds fewer.
std::optional<std::string> ReadAt(ArchiveBytes& archive, std::int64_t offset, std::size_t size) {
  if (offset < 0 || archive.Seek(offset, platform::SeekFrom::Start) != offset) return std::nullopt;
  std::string bytes(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    const long long got = archive.Read(bytes.data() + have, size - have);
    if (got <= 0) return std::nullopt;
    have += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

bool Exceeds(std::uint64_t entries, std::uint64_t bytes) {
  return entries > static_cast<std::uint64_t>(MostDirectoryEntries) ||
         bytes > static_cast<std::uint64_t>(MostDirectoryBytes);
}

// ZIP: where libarchive looks for the end record, and what it then reads.
constexpr std::string_view kZipEnd = "PK\5\6";
constexpr std::string_view kZip64Locator = "PK\6\7";
constexpr std::string_view kZip64End = "PK\6\6";
constexpr std::size_t kZipEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::int64_t kZipTail = 16 * 1024;
// ZIP64's marks that a field of the plain end record is given in the ZIP64 one.
constexpr std::uint64_t kZip64Entries = 0xFFFF;
constexpr std::uint64_t kZip64Bytes = 0xFFFFFFFF;

bool IsZipDirectoryTooLarge(ArchiveBytes& archive, std::int64_t fileSize) {
  const std::int64_t tailStart = fileSize - std::min(kZipTail, fileSize);
  const std::optional<std::string> tail =
      ReadAt(archive, tailStart, static_cast<std::size_t>(fileSize - tailStart));
  if (!tail || tail->size() < kZipEndSize) return false;
  const std::size_t at = tail->rfind(kZipEnd, tail->size() - kZipEndSize);
  if (at == std::string::npos) return false;
  const std::string_view end(*tail);
  std::uint64_t entries = LittleEndian(end, at + 10, 2);
  std::uint64_t bytes = LittleEndian(end, at + 12, 4);
  std::uint64_t offset = LittleEndian(end, at + 16, 4);
  bool zip64 = false;
  if (at >= kZip64LocatorSize && end.substr(at - kZip64LocatorSize, 4) == kZip64Locator) {
    const std::uint64_t recordAt = LittleEndian(end, at - kZip64LocatorSize + 8, 8);
    if (recordAt < static_cast<std::uint64_t>(fileSize)) {
      const std::optional<std::string> record =
          ReadAt(archive, static_cast<std::int64_t>(recordAt), kZip64EndSize);
      if (record && record->starts_with(kZip64End)) {
        zip64 = true;
        entries = LittleEndian(*record, 32, 8);
        bytes = LittleEndian(*record, 40, 8);
        offset = LittleEndian(*record, 48, 8);
      }
    }
  }
  // Without a ZIP64 record its marks tell nothing.
  if (!zip64 && entries == kZip64Entries) entries = 0;
  if (!zip64 && bytes == kZip64Bytes) bytes = 0;
  if (Exceeds(entries, bytes)) return true;
  // libarchive reads as directory all that lies from the offset given to the end record, what
  // the record claims of it aside.
  const auto endAt = static_cast<std::uint64_t>(tailStart) + at;
  return offset <= endAt && Exceeds(0, endAt - offset);
}

// 7-Zip: the start header, and the property numbers of a packed header's streams.
constexpr std::string_view kSevenZipSignature = "7z\xBC\xAF\x27\x1C";
constexpr std::size_t kSevenZipStartSize = 32;
enum : unsigned char {
  kEnd = 0x00,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kEncodedHeader = 0x17,
};
// A packed header is a few dozen bytes of streams' facts: what is read of it to find them.
constexpr std::size_t kMostEncodedHeaderRead = 4096;
// More coders or streams than any packing has: a header that claims more is not understood.
constexpr std::uint64_t kMostCoderCount = 64;

// A reader of 7-Zip's numbers and bytes over a header's bytes; every read fails past the end.
class SevenZipFields {
 public:
  explicit SevenZipFields(std::string_view bytes) : bytes_(bytes) {}

  std::optional<unsigned char> Byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  // A number: the first byte's leading one bits count the bytes that follow, low byte first,
  // and the rest of the first byte is its highest part.
  std::optional<std::uint64_t> Number() {
    const std::optional<unsigned char> first = Byte();
    if (!first) return std::nullopt;
    std::uint64_t value = 0;
    unsigned mask = 0x80;
    for (int i = 0; i < 8; ++i, mask >>= 1) {
      if ((*first & mask) == 0) return value | std::uint64_t{*first & (mask - 1)} << (8 * i);
      const std::optional<unsigned char> next = Byte();
      if (!next) return std::nullopt;
      value |= std::uint64_t{*next} << (8 * i);
    }
    return value;
  }
  bool Skip(std::uint64_t count) {
    if (count > bytes_.size() - at_) return false;
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  bool SkipNumbers(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!Number()) return false;
    }
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The bytes that the streams of a packed header unpack to, the largest stream of each folder
// counted (a folder's last coder gives the header; the streams between are no larger); nothing
// where the header is not understood.
std::optional<std::uint64_t> EncodedHeaderSize(SevenZipFields& fields) {
  std::optional<unsigned char> id = fields.Byte();
  if (id == kPackInfo) {
    const std::optional<std::uint64_t> packPlace = fields.Number();
    const std::optional<std::uint64_t> packStreams = fields.Number();
    if (!packPlace || !packStreams || *packStreams > kMostCoderCount) return std::nullopt;
    for (id = fields.Byte(); id && *id != kEnd; id = fields.Byte()) {
      if (*id == kSize) {
        if (!fields.SkipNumbers(*packStreams)) return std::nullopt;
      } else if (*id == kCrc) {
        const std::optional<unsigned char> allDefined = fields.Byte();
        if (!allDefined) return std::nullopt;
        std::uint64_t defined = *packStreams;
        if (*allDefined == 0) {
          defined = 0;
          for (std::uint64_t i = 0; i < (*packStreams + 7) / 8; ++i) {
            const std::optional<unsigned char> bits = fields.Byte();
            if (!bits) return std::nullopt;
            defined += static_cast<std::uint64_t>(std::popcount(*bits));
          }
        }
        if (!fields.Skip(defined * 4)) return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    if (!id) return std::nullopt;
    id = fields.Byte();
  }
  if (id != kUnpackInfo || fields.Byte() != kFolder) return std::nullopt;
  const std::optional<std::uint64_t> folders = fields.Number();
  if (!folders || *folders > kMostCoderCount || fields.Byte() != 0) return std::nullopt;
  std::uint64_t outStreams[kMostCoderCount] = {};
  for (std::uint64_t folder = 0; folder < *folders; ++folder) {
    const std::optional<std::uint64_t> coders = fields.Number();
    if (!coders || *coders > kMostCoderCount) return std::nullopt;
    std::uint64_t ins = 0;
    std::uint64_t outs = 0;
    for (std::uint64_t coder = 0; coder < *coders; ++coder) {
      const std::optional<unsigned char> flags = fields.Byte();
      // Alternative methods (bit 7) were never written by any packer.
      if (!flags || (*flags & 0x80) != 0 || !fields.Skip(*flags & 0x0Fu)) return std::nullopt;
      std::uint64_t coderIns = 1;
      std::uint64_t coderOuts = 1;
      if ((*flags & 0x10) != 0) {
        const std::optional<std::uint64_t> in = fields.Number();
        const std::optional<std::uint64_t> out = fields.Number();
        if (!in || !out || *in > kMostCoderCount || *out > kMostCoderCount) return std::nullopt;
        coderIns = *in;
        coderOuts = *out;
      }
      if ((*flags & 0x20) != 0) {
        const std::optional<std::uint64_t> propertiesSize = fields.Number();
        if (!propertiesSize || !fields.Skip(*propertiesSize)) return std::nullopt;
      }
      ins += coderIns;
      outs += coderOuts;
    }
    if (outs == 0 || outs > kMostCoderCount || ins + 1 < outs) return std::nullopt;
    const std::uint64_t bindPairs = outs - 1;
    if (!fields.SkipNumbers(2 * bindPairs)) return std::nullopt;
    if (const std::uint64_t packed = ins - bindPairs; packed > 1 && !fields.SkipNumbers(packed)) {
      return std::nullopt;
    }
    outStreams[folder] = outs;
  }
  if (fields.Byte() != kCodersUnpackSize) return std::nullopt;
  std::uint64_t total = 0;
  for (std::uint64_t folder = 0; folder < *folders; ++folder) {
    std::uint64_t largest = 0;
    for (std::uint64_t stream = 0; stream < outStreams[folder]; ++stream) {
      const std::optional<std::uint64_t> size = fields.Number();
      if (!size) return std::nullopt;
      largest = std::max(largest, *size);
    }
    // Each size is below 2^64; a sum that would pass that is far past the bound anyway.
    total = largest > UINT64_MAX - total ? UINT64_MAX : total + largest;
  }
  return total;
}

bool IsSevenZipDirectoryTooLarge(ArchiveBytes& archive, std::string_view start) {
  const std::uint64_t headerOffset = LittleEndian(start, 12, 8);
  const std::uint64_t headerSize = LittleEndian(start, 20, 8);
  if (Exceeds(0, headerSize)) return true;
  if (headerSize == 0 ||
      headerOffset > static_cast<std::uint64_t>(INT64_MAX) - kSevenZipStartSize) {
    return false;
  }
  const std::optional<std::string> header =
      ReadAt(archive, static_cast<std::int64_t>(kSevenZipStartSize + headerOffset),
             static_cast<std::size_t>(std::min<std::uint64_t>(headerSize, kMostEncodedHeaderRead)));
  if (!header || static_cast<unsigned char>(header->front()) != kEncodedHeader) return false;
  SevenZipFields fields(std::string_view(*header).substr(1));
  const std::optional<std::uint64_t> unpacked = EncodedHeaderSize(fields);
  return unpacked && Exceeds(0, *unpacked);
}

// True when start (the first bytes of an archive, as many as there are up to kStartRead) is
// the start of a format other than ZIP that libarchive reads as that format: a ZIP's end record
// near its end is then some member's, and tells nothing of the archive.
constexpr std::size_t kStartRead = 512;
bool IsOtherFormat(std::string_view start) {
  constexpr std::string_view kStarts[] = {"Rar!\x1A\x07", "MSCF", "\x1F\x8B", "BZh",
                                          std::string_view("\xFD"
                                                           "7zXZ\0",
                                                           6)};
  for (std::string_view mark : kStarts) {
    if (start.starts_with(mark)) return true;
  }
  const bool lha =
      start.size() >= 5 && (start.substr(2, 3) == "-lh" || start.substr(2, 3) == "-lz");
  const bool tar = start.size() >= 262 && start.substr(257, 5) == "ustar";
  return lha || tar;
}

}  // namespace

bool IsDirectoryTooLarge(ArchiveBytes& archive) {
  const std::int64_t fileSize = archive.Seek(0, platform::SeekFrom::End);
  if (fileSize <= 0) return false;
  const std::optional<std::string> start =
      ReadAt(archive, 0, static_cast<std::size_t>(std::min<std::int64_t>(fileSize, kStartRead)));
  if (!start) return false;
  if (start->size() >= kSevenZipStartSize && start->starts_with(kSevenZipSignature)) {
    return IsSevenZipDirectoryTooLarge(archive, *start);
  }
  if (IsOtherFormat(*start)) return false;
  return IsZipDirectoryTooLarge(archive, fileSize);
}

}  // namespace areas
