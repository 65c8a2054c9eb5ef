#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/fields.h"
#include "text/text.h"

// Inside the text unit only: what the splitter knows of the delimiters in force.

namespace text::detail {

// How a character acts outside quotes.
enum CharKind : unsigned char { kOrdinary = 0, kDelimiter = 1, kQuote = 2 };

// At most this many distinct delimiters are looked for 16 bytes at a time; a larger set is
// looked up byte by byte in the kind table.
constexpr int kMaxScanned = 8;

// The kind of every byte for one content of Delimiters. Splitting runs on every line, and the
// address check switches Delimiters to its own set and back twice per line, so the tables of
// the last two sets are kept and one is rebuilt only for a set that is neither.
struct KindTable {
  Text source{Text::Constant{}, ""};
  bool built = false;
  // The length byte and first seven characters of source as one word, and the mask of the
  // bytes of it that count: a set of up to seven delimiters is known again by one compare.
  std::uint64_t key = 0;
  std::uint64_t keyMask = 0;
  std::array<unsigned char, 256> kind{};
  // The distinct delimiters (a quote among them included); scanCount is -1 when there are
  // more than kMaxScanned.
  int scanCount = 0;
  std::array<unsigned char, kMaxScanned> scanned{};
  // True when a line's fields can be whole pieces of it: at most kMaxScanned delimiters, and
  // a quote is none of them.
  bool piecesPossible = false;
#if defined(__SSE2__)
  __m128i scanVectors[kMaxScanned] = {};
#endif
};

// The tables of the last two sets, and which of them was used last, for each thread.
extern constinit thread_local KindTable kindTables[2];
extern constinit thread_local int recentTable;

// a == b, for the short texts that delimiter sets are.
bool SameText(const Text& a, const Text& b);
// The table of the delimiters in force when neither of the last two is theirs: the other one
// becomes theirs.
const KindTable& KindsOfOtherSet();

// Whether table was built for the delimiters whose first eight bytes (the length included)
// are head.
inline bool Holds(const KindTable& table, std::uint64_t head) {
  if ((head & table.keyMask) != table.key || !table.built) return false;
  return table.source.Length() < 8 || SameText(table.source, Delimiters);
}

// The table of the delimiters in force, built when neither of the last two sets is theirs.
inline const KindTable& CurrentKinds() {
  std::uint64_t head;
  std::memcpy(&head, Delimiters.LengthAndBuffer(), 8);
  const KindTable& recent = kindTables[recentTable];
  if (Holds(recent, head)) return recent;
  const KindTable& other = kindTables[1 - recentTable];
  if (Holds(other, head)) {
    recentTable = 1 - recentTable;
    return other;
  }
  return KindsOfOtherSet();
}

// Letters a to z upper-cased; every other byte unchanged.
constexpr std::array<unsigned char, 256> MakeAsciiUpper() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return table;
}
inline constexpr std::array<unsigned char, 256> kAsciiUpper = MakeAsciiUpper();

}  // namespace text::detail
