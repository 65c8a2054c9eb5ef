#include "text/piece_split.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text::detail {

namespace {

constexpr std::size_t kPieceLineLength = 256;

// A line that is split where it stands is read in aligned blocks of 16 bytes, the first from
// before its start and the last past its end. An aligned block never crosses into another
// page, so these reads cannot fault, and the bytes outside the line are never used; the
// address and thread checkers are told that they are meant.
constexpr std::size_t kPieceWords = (kPieceLineLength + 15 + 63) / 64;

// The bit sets of a line read in place: bit lead + i stands for character i, where lead is the
// line's distance from the 16-byte boundary before it. One word more has room for a word of
// set bits behind the line, so that a search for a set bit always ends.
struct LineBits {
  std::uint64_t delimiters[kPieceWords + 1];
  std::uint64_t quotes[kPieceWords + 1];
};

#if defined(__SSE2__)
// Letters a to z of every byte of block upper-cased.
__m128i UpperBlock(__m128i block) {
  // 'a' to 'z' move to -128 to -103, every other byte above.
  const __m128i moved = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  const __m128i small = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  return _mm_sub_epi8(block, _mm_and_si128(small, _mm_set1_epi8(0x20)));
}

// The bit set of the delimiters among the 16 bytes of block.
int DelimiterMask(const KindTable& table, __m128i block) {
  const __m128i* d = table.scanVectors;
  __m128i hits =
      _mm_or_si128(_mm_cmpeq_epi8(block, d[0]),
                   _mm_or_si128(_mm_cmpeq_epi8(block, d[1]), _mm_cmpeq_epi8(block, d[2])));
  if (table.scanCount > 3) {
    hits =
        _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(block, d[3]), _mm_cmpeq_epi8(block, d[4])));
  }
  if (table.scanCount > 5) {
    hits = _mm_or_si128(
        hits, _mm_or_si128(_mm_cmpeq_epi8(block, d[5]),
                           _mm_or_si128(_mm_cmpeq_epi8(block, d[6]), _mm_cmpeq_epi8(block, d[7]))));
  }
  return table.scanCount == 0 ? 0 : _mm_movemask_epi8(hits);
}
#endif

// Reads the bytes from first to first + end, the line starting at first + lead, in whole
// aligned blocks: fills the bit sets of delimiters and quotes (bits before lead may be set),
// and copies each block to copy and, with kUpper, to upper with letters a to z upper-cased.
// kCompares compare vectors are used.
template <bool kUpper, int kCompares>
[[gnu::no_sanitize_address, gnu::no_sanitize_thread]] void ReadBlocks(const KindTable& table,
                                                                      const char* first,
                                                                      std::size_t lead,
                                                                      std::size_t end, char* copy,
                                                                      char* upper, LineBits& bits) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  std::uint64_t delimiterWord = 0;
  std::uint64_t quoteWord = 0;
  std::size_t i = 0;
  for (; i < end; i += 16) {
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(first + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(copy + i), block);
    __m128i hits = _mm_setzero_si128();
    for (int k = 0; k < kCompares; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, table.scanVectors[k]));
    }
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
  (void)lead;
#else
  // Byte by byte, reading the line only.
  for (std::size_t w = 0; w * 64 < end; ++w) bits.delimiters[w] = bits.quotes[w] = 0;
  for (std::size_t i = lead; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(first[i]);
    bits.delimiters[i >> 6] |= static_cast<std::uint64_t>(table.kind[c] == kDelimiter) << (i & 63);
    bits.quotes[i >> 6] |= static_cast<std::uint64_t>(c == '"') << (i & 63);
    copy[i] = static_cast<char>(c);
    if (kUpper) upper[i] = static_cast<char>(kAsciiUpper[c]);
  }
#endif
}

// For each bit i: the exclusive or of bits 0 to i, so a bit from an opening quote up to
// the one before its closing quote.
std::uint64_t RunningParity(std::uint64_t word) {
  word ^= word << 1;
  word ^= word << 2;
  word ^= word << 4;
  word ^= word << 8;
  word ^= word << 16;
  word ^= word << 32;
  return word;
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

// Writes at out, in order, from + the place of each set bit of the first bytes bytes of bits,
// and gives their number. Up to eight entries past the last one written may be overwritten.
std::size_t WritePlaces(std::uint64_t bits, std::size_t from, std::size_t bytes,
                        std::uint16_t* out) {
  std::size_t count = 0;
  for (std::size_t b = 0; b < bytes; ++b) {
    const unsigned byte = static_cast<unsigned>(bits >> (8 * b)) & 0xFF;
    const auto base = static_cast<std::uint16_t>(from + 8 * b);
#if defined(__SSE2__)
    __m128i places;
    std::memcpy(&places, kBytePlaces.places[byte].data(), 8);
    places = _mm_unpacklo_epi8(_mm_loadl_epi64(&places), _mm_setzero_si128());
    places = _mm_add_epi16(places, _mm_set1_epi16(static_cast<short>(base)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), places);
#else
    for (int k = 0; k < 8; ++k) {
      out[count + k] = static_cast<std::uint16_t>(base + kBytePlaces.places[byte][k]);
    }
#endif
    count += kBytePlaces.counts[byte];
  }
  return count;
}

// Built twice on x86-64: for the processors of the last decade (bit counts and searches in
// one instruction each) and for any; the loader picks the one this processor runs (ELF only:
// Windows executables have no such choice at load time).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define KV_PIECES_CLONES gnu::target_clones("arch=x86-64-v3", "default"), gnu::flatten,
#else
#define KV_PIECES_CLONES
#endif

// The split of a line of up to 256 characters whose fields are whole pieces of it: quotes
// kept in the fields, or no quote in the line, and no quote among the delimiters. The pieces
// are found from bit sets of the delimiters and quotes without a branch per character, and
// stand where they are in the block's copy of the line (the fields in its upper-cased copy,
// when kUpper). The line must not lie in the block. Gives the number of fields.
template <bool kUpper>
[[ KV_PIECES_CLONES gnu::no_sanitize_address, gnu::no_sanitize_thread ]] int ScanPiecesOf(
    FieldBlock& block, const KindTable& table, const char* line, std::size_t n, bool quotesCount) {
  char* const copy = block.chars + detail::kFieldLineAt;
  char* const upper = block.chars;
  std::uint16_t* const ends = block.ends.data();
  block.fieldsAt = kUpper ? 0 : detail::kFieldLineAt;
  block.separatorsAt = detail::kFieldLineAt;

  const std::size_t lead = reinterpret_cast<std::uintptr_t>(line) & 15;
  const char* const first = line - lead;
  const std::size_t end = lead + n;
  // Only the words that hold the line are filled and looked at.
  const std::size_t words = (end + 63) / 64;
  LineBits bits;
  switch (table.scanCount) {
    case 0:
      ReadBlocks<kUpper, 0>(table, first, lead, end, copy, upper, bits);
      break;
    case 1:
    case 2:
    case 3:
      ReadBlocks<kUpper, 3>(table, first, lead, end, copy, upper, bits);
      break;
    case 4:
    case 5:
      ReadBlocks<kUpper, 5>(table, first, lead, end, copy, upper, bits);
      break;
    default:
      ReadBlocks<kUpper, kMaxScanned>(table, first, lead, end, copy, upper, bits);
      break;
  }

  // The delimiters outside quotes, with the bits before lead set as if a delimiter came
  // before the line (bits past the line may be set).
  const std::uint64_t beforeLine = (std::uint64_t{1} << lead) - 1;
  bits.quotes[0] &= ~beforeLine;
  std::uint64_t separators[kPieceWords];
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
  separators[0] |= beforeLine;

  if (kUpper && anyQuote != 0) {
    // What stands inside quotes keeps its case: it is copied back over the upper-cased line.
    bits.quotes[words] = ~std::uint64_t{0};
    std::size_t at = lead;
    for (;;) {
      const std::size_t open = NextBit(bits.quotes, at);
      if (open >= end) break;
      const std::size_t close = std::min(NextBit(bits.quotes, open + 1), end);
      detail::CopyChars(upper + open + 1, copy + open + 1, close - open - 1);
      if (close >= end) break;
      at = close + 1;
    }
  }

  // The places, in order, where the line goes from delimiters to a field or back, the line
  // taken to start after a delimiter: the ends of Separators[-1], Fields[0], Separators[0],
  // Fields[1] and so on. Enough of them are found for 21 fields, and two entries for the end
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
    count += WritePlaces(changes, from, 8, ends + count);
  }
  ends[count] = ends[count + 1] = static_cast<std::uint16_t>(end);

  block.origin = static_cast<std::uint16_t>(lead);
  return std::min(static_cast<int>(count + 1) / 2, MaxFieldIndex + 1);
}

#if defined(__SSE2__)

[[gnu::no_sanitize_address, gnu::no_sanitize_thread]] int ShortLineOf(
    FieldBlock& block, const KindTable& table, const char* line, std::size_t n, bool upperCase) {
  const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  const unsigned valid = (1u << n) - 1;
  const auto quotes =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('"'))));
  if ((quotes & valid) != 0) return -1;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block.chars + detail::kFieldLineAt), chars);
  if (upperCase) _mm_storeu_si128(reinterpret_cast<__m128i*>(block.chars), UpperBlock(chars));
  block.origin = 0;
  block.fieldsAt = upperCase ? 0 : detail::kFieldLineAt;
  block.separatorsAt = detail::kFieldLineAt;

  // The places where the line goes from delimiters to a field or back (see ScanPiecesOf).
  const unsigned separators = static_cast<unsigned>(DelimiterMask(table, chars)) & valid;
  const unsigned changes = (separators ^ ((separators << 1) | 1u)) & valid;
  std::uint16_t* const ends = block.ends.data();
  const std::size_t count = WritePlaces(changes, 0, 2, ends);
  ends[count] = ends[count + 1] = static_cast<std::uint16_t>(n);
  return static_cast<int>(count + 1) / 2;
}
#endif

}  // namespace

int ScanPieces(FieldBlock& block, const KindTable& table, const char* line, std::size_t n,
               bool quotesCount, bool upperCase) {
  return upperCase ? ScanPiecesOf<true>(block, table, line, n, quotesCount)
                   : ScanPiecesOf<false>(block, table, line, n, quotesCount);
}

int SplitShortLine(FieldBlock& block, const KindTable& table, const char* line, std::size_t n,
                   bool upperCase) {
#if defined(__SSE2__)
  return ShortLineOf(block, table, line, n, upperCase);
#else
  (void)block, (void)table, (void)line, (void)n, (void)upperCase;
  return -1;
#endif
}

}  // namespace text::detail
