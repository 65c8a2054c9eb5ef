#include "text/fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/run_end.h"
#include "text/fields_internal.h"
#include "text/strings.h"

namespace text {

Text Delimiters = " ,;=\t";
bool KeepQuotes = false;

namespace {

constexpr std::string_view kStartDelimiters = " ,;=\t";

// How a character acts outside quotes.
enum CharKind : unsigned char { kOrdinary = 0, kDelimiter = 1, kQuote = 2 };

// At most this many distinct delimiters are looked for 16 bytes at a time; a larger set is
// looked up byte by byte in the kind table.
constexpr int kMaxScanned = 8;

// The kind of every byte for one content of Delimiters. Splitting runs on every line, and the
// address check switches Delimiters to its own set and back twice per line, so the tables of
// the last two sets are kept and one is rebuilt only for a set that is neither.
struct KindTable {
  Text source;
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
  __m128i scanVectors[kMaxScanned];
#endif
};
KindTable kindTables[2];
int recentTable = 0;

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

[[gnu::noinline]] const KindTable& KindsOfOtherSet() {
  recentTable = 1 - recentTable;
  KindTable& other = kindTables[recentTable];
  if (!other.built || !SameText(other.source, Delimiters)) BuildKinds(other);
  return other;
}

// Whether table was built for the delimiters whose first eight bytes (the length included)
// are head.
bool Holds(const KindTable& table, std::uint64_t head) {
  if ((head & table.keyMask) != table.key || !table.built) return false;
  return table.source.Length() < 8 || SameText(table.source, Delimiters);
}

const KindTable& CurrentKinds() {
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

constexpr std::array<unsigned char, 256> MakeAsciiUpper() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kAsciiUpper = MakeAsciiUpper();

// Letters a to z of every byte of word upper-cased, all other bytes unchanged. No sum carries
// into the next byte: the high bits are taken off first.
template <typename Word>
Word UpperWord(Word word) {
  constexpr Word ones = static_cast<Word>(~Word{0}) / 0xFF;
  const Word low7 = word & (ones * 0x7F);
  const Word fromA = low7 + ones * (0x80 - 'a');      // high bit set from 'a' on
  const Word pastZ = low7 + ones * (0x80 - 'z' - 1);  // high bit set past 'z'
  const Word small = fromA & ~pastZ & ~word & (ones * 0x80);
  return word ^ (small >> 2);
}

template <typename Word>
void CopyUpperWord(char* to, const char* from) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  word = UpperWord(word);
  std::memcpy(to, &word, sizeof word);
}

// Copies n bytes between places that do not overlap, letters a to z upper-cased, in
// overlapping word-sized pieces (the mapping gives the same byte however often it is applied).
void CopyUpper(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) CopyUpperWord<std::uint64_t>(to + i, from + i);
    CopyUpperWord<std::uint64_t>(to + n - 8, from + n - 8);
  } else if (n >= 4) {
    CopyUpperWord<std::uint32_t>(to, from);
    CopyUpperWord<std::uint32_t>(to + n - 4, from + n - 4);
  } else if (n > 0) {
    to[0] = static_cast<char>(kAsciiUpper[static_cast<unsigned char>(from[0])]);
    to[n / 2] = static_cast<char>(kAsciiUpper[static_cast<unsigned char>(from[n / 2])]);
    to[n - 1] = static_cast<char>(kAsciiUpper[static_cast<unsigned char>(from[n - 1])]);
  }
}

// Where the runs of a line end, found by a byte-by-byte look at the kind table. This serves
// lines too long for a MaskedLine.
class ScannedLine {
 public:
  ScannedLine(const KindTable& table, std::string_view line)
      : kinds_(table.kind.data()),
        chars_(reinterpret_cast<const unsigned char*>(line.data())),
        length_(line.size()) {}

  unsigned char KindAt(std::size_t i) const { return kinds_[chars_[i]]; }
  // The end of the run of ordinary characters / of delimiters that goes on at i.
  std::size_t OrdinaryEnd(std::size_t i) const { return RunEnd(i, kOrdinary); }
  std::size_t DelimiterEnd(std::size_t i) const { return RunEnd(i, kDelimiter); }
  // The place of the first quote at or after i, or the length.
  std::size_t QuoteAt(std::size_t i) const {
    const void* quote = std::memchr(chars_ + i, '"', length_ - i);
    return quote != nullptr
               ? static_cast<std::size_t>(static_cast<const unsigned char*>(quote) - chars_)
               : length_;
  }

 private:
  std::size_t RunEnd(std::size_t i, unsigned char kind) const {
    while (i < length_ && kinds_[chars_[i]] == kind) ++i;
    return i;
  }

  const unsigned char* kinds_;
  const unsigned char* chars_;
  std::size_t length_;
};

// The same from two bit sets made in one pass over the line: which bytes are delimiters and
// which are quotes. The run ends are then found without going back to the bytes, and without
// a branch per byte. The line is the block's copy of it, which has room for a block of 16 to
// be loaded from anywhere in the line.
constexpr std::size_t kMaskedLength = 256;
constexpr std::size_t kMaskWords = kMaskedLength / 64;
static_assert(detail::kFieldLineRoom >= kMaskedLength + 16);

class MaskedLine {
 public:
  // chars holds length (at most kMaskedLength) characters and 16 bytes more.
  MaskedLine(const KindTable& table, const char* chars, std::size_t length) : length_(length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(chars);
#if defined(__SSE2__)
    if (table.scanCount >= 0) {
      // Whole blocks: bits past the length may be set, and are not looked at.
      const __m128i quote = _mm_set1_epi8('"');
      for (std::size_t i = 0; i < length_; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i hits = _mm_setzero_si128();
        for (int k = 0; k < table.scanCount; ++k) {
          hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, table.scanVectors[k]));
        }
        const unsigned shift = i & 63;
        const auto delimiterBits = static_cast<unsigned>(_mm_movemask_epi8(hits));
        const auto quoteBits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
        delimiters_[i >> 6] |= static_cast<std::uint64_t>(delimiterBits) << shift;
        quotes_[i >> 6] |= static_cast<std::uint64_t>(quoteBits) << shift;
      }
      return;
    }
#endif
    const unsigned char* kinds = table.kind.data();
    for (std::size_t i = 0; i < length_; ++i) {
      const unsigned shift = i & 63;
      delimiters_[i >> 6] |= static_cast<std::uint64_t>(kinds[bytes[i]] == kDelimiter) << shift;
      quotes_[i >> 6] |= static_cast<std::uint64_t>(bytes[i] == '"') << shift;
    }
  }

  unsigned char KindAt(std::size_t i) const {
    if (Bit(delimiters_, i)) return kDelimiter;
    return Bit(quotes_, i) ? kQuote : kOrdinary;
  }
  std::size_t OrdinaryEnd(std::size_t i) const {
    return FirstFrom(i, [this](std::size_t w) { return delimiters_[w] | quotes_[w]; });
  }
  std::size_t DelimiterEnd(std::size_t i) const {
    return FirstFrom(i, [this](std::size_t w) { return ~delimiters_[w]; });
  }
  std::size_t QuoteAt(std::size_t i) const {
    return FirstFrom(i, [this](std::size_t w) { return quotes_[w]; });
  }

 private:
  static bool Bit(const std::uint64_t* words, std::size_t i) {
    return ((words[i >> 6] >> (i & 63)) & 1) != 0;
  }

  // The first place from i on (at most the length) whose bit is set in the words given by
  // word; the bits past the length do not count.
  template <typename WordAt>
  std::size_t FirstFrom(std::size_t i, WordAt word) const {
    std::size_t w = i >> 6;
    if (w >= kMaskWords) return length_;
    std::uint64_t bits = word(w) >> (i & 63);
    if (bits != 0) return std::min(i + static_cast<std::size_t>(std::countr_zero(bits)), length_);
    const std::size_t words = (length_ + 63) / 64;
    for (++w; w < words; ++w) {
      bits = word(w);
      if (bits != 0) {
        return std::min(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)), length_);
      }
    }
    return length_;
  }

  std::size_t length_;
  std::uint64_t delimiters_[kMaskWords] = {};
  std::uint64_t quotes_[kMaskWords] = {};
};

// The block in force and the ones kept for saved fields. The first block is static, so that
// Fields can always be read; the others are made by PushFields and kept for reuse.
struct FieldBlocks {
  std::vector<std::unique_ptr<detail::FieldBlock>> owned;
  std::vector<detail::FieldBlock*> saved;  // the saved-fields stack, newest last
  std::vector<detail::FieldBlock*> spare;  // blocks neither in force nor saved
};
detail::FieldBlock firstBlock;
FieldBlocks blocks;

// The copy SaveDelimiters keeps.
struct SavedDelimiters {
  bool held = false;
  Text text;
};
SavedDelimiters savedDelimiters;

}  // namespace

detail::FieldBlock* detail::currentFieldBlock = &firstBlock;

namespace {

using detail::FieldBlock;

// The block the next split fills: the one in force, unless that is also the newest saved copy,
// which must stay as it is; PushFields has then left a spare block for the split.
FieldBlock& BlockToFill() {
  if (!blocks.saved.empty() && blocks.saved.back() == detail::currentFieldBlock) {
    detail::currentFieldBlock = blocks.spare.back();
    blocks.spare.pop_back();
  }
  return *detail::currentFieldBlock;
}

bool LiesIn(const FieldBlock& block, const char* chars) {
  const std::less<const void*> before;
  return !before(chars, block.chars) && before(chars, block.chars + sizeof block.chars);
}

// Writes the pieces of a split one after another into the block's characters, each piece
// starting where the one before it ended, which is all the room a split needs.
class PieceWriter {
 public:
  explicit PieceWriter(FieldBlock& block) : block_(block) {
    block.origin = block.fieldsAt = block.separatorsAt = 0;
    block.ends[0] = 0;
  }

  // Field index starts here, empty, and so does the separator after it.
  void BeginField(int index) {
    block_.ends[2 * index + 1] = block_.ends[2 * index + 2] = static_cast<std::uint16_t>(end_);
  }
  // Appends n characters at from to field index (upper-cased when asked) / to the separator
  // after field index; what does not fit in 255 characters is passed over.
  void AppendToField(int index, const char* from, std::size_t n, bool upper) {
    Append(2 * index + 1, from, n, upper);
    block_.ends[2 * index + 2] = static_cast<std::uint16_t>(end_);
  }
  void AppendToSeparator(int index, const char* from, std::size_t n) {
    Append(2 * index + 2, from, n, false);
  }

 private:
  // The piece is the last one begun, so it ends where the writing stands.
  void Append(int piece, const char* from, std::size_t n, bool upper) {
    const std::size_t start = piece == 0 ? 0 : block_.ends[piece - 1];
    n = std::min(n, MaxTextLength - (end_ - start));
    if (upper) {
      CopyUpper(block_.chars + end_, from, n);
    } else {
      detail::CopyChars(block_.chars + end_, from, n);
    }
    end_ += n;
    block_.ends[piece] = static_cast<std::uint16_t>(end_);
  }

  FieldBlock& block_;
  std::size_t end_ = 0;
};

// The split by the rules, run by run: every kind of line and delimiter set.
template <bool kUpper, typename Line>
std::int16_t SplitRuns(FieldBlock& block, std::string_view text, const Line& line) {
  PieceWriter out(block);
  int last = -1;
  bool newField = true;
  bool inQuote = false;
  const char* const chars = text.data();
  const std::size_t length = text.size();
  std::size_t i = 0;

  // Starts the next field when a delimiter came before; false when that field is the 21st,
  // which gets its first character only and ends the split.
  auto beginField = [&]() {
    if (newField) {
      ++last;
      out.BeginField(last);
      newField = false;
    }
    return last < MaxFieldIndex;
  };
  auto finish = [&](char firstOf21st) {
    out.AppendToField(MaxFieldIndex, &firstOf21st, 1, false);
    block.count = MaxFieldIndex + 1;
    return static_cast<std::int16_t>(MaxFieldIndex);
  };

  while (i < length) {
    if (!inQuote) {
      const unsigned char kind = line.KindAt(i);
      if (kind == kDelimiter) {
        const std::size_t stop = line.DelimiterEnd(i + 1);
        out.AppendToSeparator(last, chars + i, stop - i);
        i = stop;
        newField = true;
        continue;
      }
      if (kind == kOrdinary) {
        const unsigned char first = static_cast<unsigned char>(chars[i]);
        if (!beginField()) return finish(static_cast<char>(kUpper ? kAsciiUpper[first] : first));
        const std::size_t stop = line.OrdinaryEnd(i + 1);
        out.AppendToField(last, chars + i, stop - i, kUpper);
        i = stop;
        continue;
      }
      inQuote = true;
    } else if (chars[i] != '"') {
      // Inside quotes everything up to the closing quote belongs to the field, case kept; an
      // unclosed quote keeps the rest of the line.
      if (!beginField()) return finish(chars[i]);
      const std::size_t stop = line.QuoteAt(i + 1);
      out.AppendToField(last, chars + i, stop - i, false);
      i = stop;
      continue;
    } else {
      inQuote = false;
    }

    // chars[i] is a quote that opened or closed a quoted part.
    ++i;
    if (!KeepQuotes) continue;
    if (!beginField()) return finish('"');
    const char quote = '"';
    out.AppendToField(last, &quote, 1, false);
  }
  block.count = last + 1;
  return static_cast<std::int16_t>(last);
}

// A line that is split where it stands is read in aligned blocks of 16 bytes, the first from
// before its start and the last past its end. An aligned block never crosses into another
// page, so these reads cannot fault, and the bytes outside the line are never used; the
// address checker is told that they are meant.
constexpr std::size_t kPieceWords = (kMaskedLength + 15 + 63) / 64;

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
[[gnu::no_sanitize_address]] void ReadBlocks(const KindTable& table, const char* first,
                                             std::size_t lead, std::size_t end, char* copy,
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
// one instruction each) and for any; the loader picks the one this processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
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
[[KV_PIECES_CLONES gnu::no_sanitize_address]] int ScanPieces(FieldBlock& block,
                                                             const KindTable& table,
                                                             const char* line, std::size_t n,
                                                             bool quotesCount) {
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

// ScanPieces for a line of up to 16 characters that can be read in one block from its start.
// Gives -1, and leaves the split to the others, for a line with a quote in it.
[[gnu::no_sanitize_address]] int SplitShortLine(FieldBlock& block, const KindTable& table,
                                                const char* line, std::size_t n, bool upperCase) {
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

  // The places where the line goes from delimiters to a field or back (see ScanPieces).
  const unsigned separators = static_cast<unsigned>(DelimiterMask(table, chars)) & valid;
  const unsigned changes = (separators ^ ((separators << 1) | 1u)) & valid;
  std::uint16_t* const ends = block.ends.data();
  const std::size_t count = WritePlaces(changes, 0, 2, ends);
  ends[count] = ends[count + 1] = static_cast<std::uint16_t>(n);
  return static_cast<int>(count + 1) / 2;
}
#endif

// The split of a line of any length and any delimiters, run by run, from a copy.
[[gnu::noinline]] std::int16_t SplitByRuns(FieldBlock& block, const KindTable& table,
                                           std::string_view line, bool inBlock, bool upperCase) {
  if (line.size() <= kMaskedLength) {
    char* const copy = block.chars + detail::kFieldLineAt;
    if (inBlock) {
      std::memmove(copy, line.data(), line.size());
    } else {
      detail::CopyChars(copy, line.data(), line.size());
    }
    const std::string_view placed(copy, line.size());
    const MaskedLine masked(table, copy, line.size());
    return upperCase ? SplitRuns<true>(block, placed, masked)
                     : SplitRuns<false>(block, placed, masked);
  }
  const ScannedLine scanned(table, line);
  return upperCase ? SplitRuns<true>(block, line, scanned) : SplitRuns<false>(block, line, scanned);
}

// A line that lies in the block being filled (a field split again) is split from a copy.
[[gnu::noinline]] int ScanPiecesOfCopy(FieldBlock& block, const KindTable& table,
                                       std::string_view line, bool upperCase) {
  alignas(16) char copy[kMaskedLength];
  detail::CopyChars(copy, line.data(), line.size());
  return upperCase ? ScanPieces<true>(block, table, copy, line.size(), KeepQuotes)
                   : ScanPieces<false>(block, table, copy, line.size(), KeepQuotes);
}

std::size_t FindUpperCased(std::string_view text, std::string_view search) {
  if (search.empty() || search.size() > text.size()) return std::string_view::npos;
  auto at = std::search(text.begin(), text.end(), search.begin(), search.end(), [](char t, char s) {
    return UpperChar(static_cast<unsigned char>(t)) == static_cast<unsigned char>(s);
  });
  if (at == text.end()) return std::string_view::npos;
  return static_cast<std::size_t>(at - text.begin());
}

}  // namespace

bool IsDelimiter(char c) {
  return CurrentKinds().kind[static_cast<unsigned char>(c)] == kDelimiter;
}

std::int16_t SplitFields(std::string_view line, bool upperCase) {
  const KindTable& table = CurrentKinds();
  FieldBlock& block = BlockToFill();
  // A line that is itself one of the fields in the block (a field split again) holds 255
  // characters at most, as every field does.
  const bool inBlock = LiesIn(block, line.data());
  if (inBlock) line = line.substr(0, MaxTextLength);
  const std::size_t n = line.size();

#if defined(__SSE2__)
  // A line of up to 16 characters, as an address is, is read in one block from its start
  // when that block does not reach into another page, or lies in the characters of the
  // saved fields (which have room behind every field), and needs one word of bits.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(line.data());
  const bool readable = (address & 4095) <= 4096 - 16 ||
                        (!blocks.saved.empty() && LiesIn(*blocks.saved.back(), line.data()));
  if (n <= 16 && !inBlock && table.piecesPossible && readable) {
    const int fields = SplitShortLine(block, table, line.data(), n, upperCase);
    if (fields >= 0) {
      block.count = fields;
      return static_cast<std::int16_t>(fields - 1);
    }
  }
#endif

  if (n <= kMaskedLength && table.piecesPossible &&
      (KeepQuotes || std::memchr(line.data(), '"', n) == nullptr)) {
    int fields = 0;
    if (inBlock) {
      fields = ScanPiecesOfCopy(block, table, line, upperCase);
    } else if (upperCase) {
      fields = ScanPieces<true>(block, table, line.data(), n, KeepQuotes);
    } else {
      fields = ScanPieces<false>(block, table, line.data(), n, KeepQuotes);
    }
    block.count = fields;
    return static_cast<std::int16_t>(fields - 1);
  }
  return SplitByRuns(block, table, line, inBlock, upperCase);
}

void PushFields() {
  try {
    if (blocks.spare.empty()) {
      blocks.owned.push_back(std::make_unique<FieldBlock>());
      blocks.spare.reserve(blocks.owned.size() + 1);
      blocks.spare.push_back(blocks.owned.back().get());
    }
    blocks.saved.push_back(detail::currentFieldBlock);
  } catch (const std::bad_alloc&) {
    platform::RuntimeError(203, "saving", "the fields of a line");
  }
}

void PopFields() {
  if (blocks.saved.empty()) return;
  FieldBlock* const restored = blocks.saved.back();
  blocks.saved.pop_back();
  if (restored != detail::currentFieldBlock) {
    // Room for every owned block was reserved when the last one was made.
    blocks.spare.push_back(detail::currentFieldBlock);
    detail::currentFieldBlock = restored;
  }
}

void ClearSavedFields() {
  if (detail::currentFieldBlock != &firstBlock) {
    firstBlock = *detail::currentFieldBlock;
    detail::currentFieldBlock = &firstBlock;
  }
  blocks = FieldBlocks();
}

std::size_t SavedFieldsDepth() { return blocks.saved.size(); }

void SaveDelimiters() {
  // One copy is kept; a second save before a restore replaces it.
  savedDelimiters.held = true;
  savedDelimiters.text = Delimiters;
}

void RestoreDelimiters() {
  if (savedDelimiters.held) {
    Delimiters = savedDelimiters.text;
  } else {
    Delimiters.Clear();
  }
  savedDelimiters.held = false;
}

void ResetFieldSplitter() {
  ClearSavedFields();
  firstBlock.count = 0;
  firstBlock.origin = 0;
  firstBlock.ends[0] = 0;
  savedDelimiters.held = false;
  Delimiters = kStartDelimiters;
  KeepQuotes = false;
}

Text ReplaceFirst(std::string_view text, std::string_view search, std::string_view replacement) {
  const Text source(text);
  const std::size_t at = FindUpperCased(source.View(), search);
  if (at == std::string_view::npos) return source;
  Text result(source.View().substr(0, at));
  result += replacement;
  result += source.View().substr(at + search.size());
  return result;
}

std::string ReplaceFirstInLine(std::string_view line, std::string_view search,
                               std::string_view replacement) {
  const std::size_t at = FindUpperCased(line, search);
  if (at == std::string_view::npos) return std::string(line);
  std::string result;
  result.reserve(line.size() - search.size() + replacement.size());
  result.append(line.substr(0, at));
  result.append(replacement);
  result.append(line.substr(at + search.size()));
  return result;
}

Text AddTrailingBackslash(std::string_view text) {
  Text result(text);
  if (result.Empty() || result[result.Length() - 1] != '\\') result.Append('\\');
  return result;
}

Text UpperAsciiText(std::string_view text) {
  Text result(text);
  for (std::size_t i = 0; i < result.Length(); ++i) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 32);
  }
  return result;
}

}  // namespace text
