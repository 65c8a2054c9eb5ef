#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/fields.h"
#include "text/running_parity.h"
#include "text/split_writer.h"

// The split of a line whose fields are whole pieces of it, found from bit sets of its
// delimiters and quotes, sixteen bytes at a time and without a branch per character.

#if defined(__SSE2__)
#include <emmintrin.h>

namespace text {

namespace {

constexpr std::size_t kLineLength = SplitWriter::kLineRoom;
constexpr std::size_t kWords = kLineLength / 64;
static_assert(SplitWriter::kLineAt % 16 == 0);
static_assert(SplitWriter::kLineRoom + SplitWriter::kPadding >= kLineLength + 16);

// The bit sets of the line: bit i stands for character i. One word more has room for a word
// of set bits behind the line, so that a search for a set bit always ends.
struct LineBits {
  std::uint64_t delimiters[kWords + 1];
  std::uint64_t quotes[kWords + 1];
};

// One vector of each delimiter looked for.
struct CompareVectors {
  __m128i v[DelimiterSet::kMostScanned];
};

// Letters a to z of every byte of block upper-cased.
__m128i UpperBlock(__m128i block) {
  // 'a' to 'z' move to -128 to -103, every other byte above.
  const __m128i moved = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  const __m128i small = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  return _mm_sub_epi8(block, _mm_and_si128(small, _mm_set1_epi8(0x20)));
}

// Reads the copy of the line, end bytes rounded up to whole blocks of 16 (the bytes past the
// line are the copy's zeroed room), and fills the bit sets of delimiters and quotes (bits
// past the line may be set); with kUpper writes each block to upper with letters a to z
// upper-cased. kCompares compare vectors are used.
template <bool kUpper, int kCompares>
void ReadBlocks(const CompareVectors& scan, const char* copy, std::size_t end, char* upper,
                LineBits& bits) {
  const __m128i quote = _mm_set1_epi8('"');
  std::uint64_t delimiterWord = 0;
  std::uint64_t quoteWord = 0;
  std::size_t i = 0;
  for (; i < end; i += 16) {
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(copy + i));
    __m128i hits = _mm_setzero_si128();
    for (int k = 0; k < kCompares; ++k) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, scan.v[k]));
    const unsigned shift = i & 63;
    delimiterWord |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
                     << shift;
    quoteWord |= static_cast<std::uint64_t>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote))))
                 << shift;
    if (shift == 48) {
      bits.delimiters[i >> 6] = delimiterWord;
      bits.quotes[i >> 6] = quoteWord;
      delimiterWord = quoteWord = 0;
    }
    if (kUpper) _mm_store_si128(reinterpret_cast<__m128i*>(upper + i), UpperBlock(block));
  }
  if (i > 0 && ((i - 16) & 63) != 48) {
    bits.delimiters[(i - 16) >> 6] = delimiterWord;
    bits.quotes[(i - 16) >> 6] = quoteWord;
  }
}

// The first set bit from at on.
std::size_t NextBit(const std::uint64_t* words, std::size_t at) {
  std::size_t w = at >> 6;
  std::uint64_t bits = words[w] & (~std::uint64_t{0} << (at & 63));
  while (bits == 0) bits = words[++w];
  return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

// The places of the set bits of every byte, in order, and how many there are: the ends of the
// pieces of a line are written from its bit set of changes a byte at a time, eight places at
// once, instead of one bit after another.
struct BytePlaces {
  std::array<std::array<unsigned char, 8>, 256> places{};
  std::array<unsigned char, 256> counts{};
};

constexpr BytePlaces MakeBytePlaces() {
  BytePlaces table;
  for (int byte = 0; byte < 256; ++byte) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1) table.places[byte][count++] = static_cast<unsigned char>(bit);
    }
    table.counts[byte] = static_cast<unsigned char>(count);
  }
  return table;
}
constexpr BytePlaces kBytePlaces = MakeBytePlaces();

// Writes at out, in order, from + the place of each set bit of bits, and gives their number.
// Up to eight entries past the last one written may be overwritten.
std::size_t WritePlaces(std::uint64_t bits, std::size_t from, std::uint16_t* out) {
  std::size_t count = 0;
  for (std::size_t b = 0; b < 8; ++b) {
    const unsigned byte = static_cast<unsigned>(bits >> (8 * b)) & 0xFF;
    const auto base = static_cast<std::uint16_t>(from + 8 * b);
    __m128i places =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBytePlaces.places[byte].data()));
    places = _mm_unpacklo_epi8(places, _mm_setzero_si128());
    places = _mm_add_epi16(places, _mm_set1_epi16(static_cast<short>(base)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), places);
    count += kBytePlaces.counts[byte];
  }
  return count;
}

// The split of a line of up to 256 characters whose fields are whole pieces of it: quotes
// kept in the fields (quotesCount), or no quote in the line, and no quote among the
// delimiters. The pieces stand where they are in the split's copy of the line (the fields in
// its upper-cased copy, when kUpper).
template <bool kUpper>
void SplitPieces(FieldSplit& split, const DelimiterSet& set, std::string_view line,
                 bool quotesCount) {
  SplitWriter writer(split);
  char* const copy = writer.Chars() + SplitWriter::kLineAt;
  char* const upper = writer.Chars();
  std::uint16_t* const ends = writer.Ends();
  const std::size_t end = line.size();
  if (end != 0) std::memcpy(copy, line.data(), end);
  std::memset(copy + end, 0, 16);

  // The compare vectors past the last delimiter repeat the first one: the blocks are compared
  // with a fixed number of them for each size of set.
  CompareVectors scan;
  for (int k = 0; k < DelimiterSet::kMostScanned; ++k) {
    scan.v[k] = _mm_set1_epi8(static_cast<char>(set.scanned[k < set.scanCount ? k : 0]));
  }
  const std::size_t words = (end + 63) / 64;
  LineBits bits;
  switch (set.scanCount) {
    case 0:
      ReadBlocks<kUpper, 0>(scan, copy, end, upper, bits);
      break;
    case 1:
    case 2:
    case 3:
      ReadBlocks<kUpper, 3>(scan, copy, end, upper, bits);
      break;
    case 4:
    case 5:
      ReadBlocks<kUpper, 5>(scan, copy, end, upper, bits);
      break;
    default:
      ReadBlocks<kUpper, DelimiterSet::kMostScanned>(scan, copy, end, upper, bits);
      break;
  }

  // The delimiters outside quotes (bits past the line may be set).
  std::uint64_t separators[kWords];
  std::uint64_t anyQuote = 0;
  std::uint64_t carry = 0;  // all ones when the word before ended inside quotes
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t word = bits.delimiters[w];
    if (quotesCount) {
      anyQuote |= bits.quotes[w];
      const std::uint64_t inside = RunningParity(bits.quotes[w]) ^ carry;
      carry = static_cast<std::uint64_t>(-static_cast<std::int64_t>(inside >> 63));
      word &= ~inside;
    }
    separators[w] = word;
  }

  if (kUpper && anyQuote != 0) {
    // What stands inside quotes keeps its case: it is copied back over the upper-cased line.
    bits.quotes[words] = ~std::uint64_t{0};
    std::size_t at = 0;
    for (;;) {
      const std::size_t open = NextBit(bits.quotes, at);
      if (open >= end) break;
      const std::size_t close = std::min(NextBit(bits.quotes, open + 1), end);
      std::memcpy(upper + open + 1, copy + open + 1, close - open - 1);
      if (close >= end) break;
      at = close + 1;
    }
  }

  // The places, in order, where the line goes from delimiters to a field or back, the line
  // taken to start after a delimiter: the ends of Separators(-1), Fields(0), Separators(0),
  // Fields(1) and so on. Enough of them are found for 21 fields, and two entries for the end
  // of the line follow them.
  constexpr std::size_t kNeeded = 2 * MaxFieldIndex + 1;
  std::uint64_t before = 1;
  std::size_t count = 0;
  for (std::size_t w = 0; w < words && count < kNeeded; ++w) {
    const std::size_t from = w * 64;
    const std::uint64_t valid =
        end - from >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (end - from)) - 1;
    const std::uint64_t word = separators[w] & valid;
    const std::uint64_t changes = (word ^ ((word << 1) | before)) & valid;
    before = word >> 63;
    count += WritePlaces(changes, from, ends + count);
  }
  ends[count] = ends[count + 1] = static_cast<std::uint16_t>(end);

  writer.Place(0, kUpper ? 0 : SplitWriter::kLineAt, SplitWriter::kLineAt,
               kUpper ? (end + 15) / 16 * 16 : 0, end + 16,
               std::min(static_cast<int>(count + 1) / 2, MaxFieldIndex + 1));
}

}  // namespace

void SplitFieldsFastInto(FieldSplit& split, std::string_view line, LetterCase letterCase,
                         const SplitRules& rules) {
  const DelimiterSet& set = rules.Set();
  // Fields are whole pieces of the line when quotes stay in them or there are none, and no
  // quote is a delimiter; the bit sets hold 256 characters and up to eight delimiters.
  const bool quoteDelimits = set.kind[static_cast<unsigned char>('"')] == DelimiterSet::kDelimiter;
  if (line.size() > kLineLength || set.scanCount < 0 || quoteDelimits ||
      (!rules.KeepQuotes() && !line.empty() &&
       std::memchr(line.data(), '"', line.size()) != nullptr)) {
    SplitFieldsPlainlyInto(split, line, letterCase, rules);
  } else if (letterCase == LetterCase::Upper) {
    SplitPieces<true>(split, set, line, rules.KeepQuotes());
  } else {
    SplitPieces<false>(split, set, line, rules.KeepQuotes());
  }
}

FieldSplit SplitFieldsFast(std::string_view line, LetterCase letterCase, const SplitRules& rules) {
  FieldSplit split;
  SplitFieldsFastInto(split, line, letterCase, rules);
  return split;
}

}  // namespace text

#endif
