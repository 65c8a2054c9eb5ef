#include "text/delimiter_kinds.h"

#include <algorithm>
#include <bit>

namespace text::detail {

constinit thread_local KindTable kindTables[2];
constinit thread_local int recentTable = 0;

namespace {

[[gnu::noinline]] void BuildKinds(KindTable& table) {
  table.kind.fill(kOrdinary);
  table.kind[static_cast<unsigned char>('"')] = kQuote;
  table.scanCount = 0;
  // A quote among the delimiters separates like any other delimiter outside quotes.
  for (char c : Delimiters.View()) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (table.kind[byte] == kDelimiter) continue;
    table.kind[byte] = kDelimiter;
    if (table.scanCount >= 0 && table.scanCount < kMaxScanned) {
      table.scanned[table.scanCount++] = byte;
    } else {
      table.scanCount = -1;
    }
  }
#if defined(__SSE2__)
  // The compare vectors past the last delimiter repeat the first one: the splitter compares
  // with a fixed number of them for each size of set.
  for (int k = 0; k < kMaxScanned; ++k) {
    const unsigned char c = table.scanned[k < table.scanCount ? k : 0];
    table.scanVectors[k] = _mm_set1_epi8(static_cast<char>(c));
  }
#endif
  table.piecesPossible =
      table.scanCount >= 0 && table.kind[static_cast<unsigned char>('"')] != kDelimiter;
  table.source = Delimiters;
  const std::size_t keyBytes = std::min<std::size_t>(Delimiters.Length() + 1, 8);
  table.keyMask = keyBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * keyBytes)) - 1;
  std::memcpy(&table.key, table.source.LengthAndBuffer(), 8);
  table.key &= table.keyMask;
  table.built = true;
}

}  // namespace

// a == b without a library call, for the short texts that delimiter sets are: this runs on
// every split. A text of up to 7 characters is one word, its length byte included.
bool SameText(const Text& a, const Text& b) {
  const std::size_t n = a.Length();
  if (n != b.Length()) return false;
  if (n < 8) {
    std::uint64_t u;
    std::uint64_t v;
    std::memcpy(&u, a.LengthAndBuffer(), 8);
    std::memcpy(&v, b.LengthAndBuffer(), 8);
    const std::uint64_t used = n == 7 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (n + 1))) - 1;
    if constexpr (std::endian::native == std::endian::little) return ((u ^ v) & used) == 0;
  }
  return a.View() == b.View();
}

const KindTable& KindsOfOtherSet() {
  recentTable = 1 - recentTable;
  KindTable& other = kindTables[recentTable];
  if (!other.built || !SameText(other.source, Delimiters)) BuildKinds(other);
  return other;
}

}  // namespace text::detail
