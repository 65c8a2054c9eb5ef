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

std::array<Text, MaxFieldIndex + 1> Fields;
SeparatorArray Separators;
Text Delimiters = " ,;=\t";
bool KeepQuotes = false;

namespace {

constexpr std::string_view kStartDelimiters = " ,;=\t";
constexpr int kSeparatorCount = MaxFieldIndex + 2;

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
  std::array<unsigned char, 256> kind{};
  // The distinct delimiters (a quote among them included); scanCount is -1 when there are
  // more than kMaxScanned.
  int scanCount = 0;
  std::array<unsigned char, kMaxScanned> scanned{};
#if defined(__SSE2__)
  __m128i scanVectors[kMaxScanned];
#endif
};
KindTable kindTables[2];
int recentTable = 0;

void BuildKinds(KindTable& table) {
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
  for (int k = 0; k < table.scanCount; ++k) {
    table.scanVectors[k] = _mm_set1_epi8(static_cast<char>(table.scanned[k]));
  }
#endif
  table.source = Delimiters;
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

const KindTable& CurrentKinds() {
  KindTable& recent = kindTables[recentTable];
  if (recent.built && SameText(recent.source, Delimiters)) return recent;
  recentTable = 1 - recentTable;
  KindTable& other = kindTables[recentTable];
  if (!other.built || !SameText(other.source, Delimiters)) BuildKinds(other);
  return other;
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
// a branch per byte. The line is a copy with kOverRead bytes behind it, so that a block of 16
// can be loaded from anywhere in it.
constexpr std::size_t kMaskedLength = 256;
constexpr std::size_t kMaskWords = kMaskedLength / 64;
constexpr std::size_t kOverRead = 32;

class MaskedLine {
 public:
  // chars holds length (at most kMaskedLength) characters and kOverRead bytes more.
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

#if defined(__SSE2__)
// Letters a to z of every byte of block upper-cased.
__m128i UpperBlock(__m128i block) {
  // 'a' to 'z' move to -128 to -103, every other byte above.
  const __m128i moved = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  const __m128i small = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  return _mm_sub_epi8(block, _mm_and_si128(small, _mm_set1_epi8(0x20)));
}
#endif

// Appends the n characters at from to text (upper-cased when asked); what does not fit in 255
// characters is passed over. kOverRead: from may be read kOverRead bytes further.
template <bool kUpper, bool kOverReads>
void AppendRun(Text& text, const char* from, std::size_t n) {
  const std::size_t length = text.Length();
#if defined(__SSE2__)
  if (kOverReads && length == 0 && n < 32) {
    // Most runs start a field and are short: the length byte and the characters go in two
    // fixed blocks of 16, which later copies of the text (made in the same blocks) can take
    // straight from the stores.
    __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 15));
    if (kUpper) {
      head = UpperBlock(head);
      tail = UpperBlock(tail);
    }
    head = _mm_or_si128(_mm_slli_si128(head, 1), _mm_cvtsi32_si128(static_cast<int>(n)));
    char* bytes = text.LengthAndBuffer();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), tail);
    return;
  }
#endif
  n = std::min(n, MaxTextLength - length);
  if (kUpper) {
    CopyUpper(text.Buffer() + length, from, n);
  } else {
    detail::CopyChars(text.Buffer() + length, from, n);
  }
  text.SetLength(length + n);
}

// Fields 0 to usedFields - 1 and Separators -1 to usedFields - 1 are all that the last split
// or restore can have filled; the rest are empty.
int usedFields = 0;

void ClearAllFields() {
  for (Text& field : Fields) field.Clear();
  for (int k = -1; k <= MaxFieldIndex; ++k) Separators[k].Clear();
  usedFields = 0;
}

template <bool kUpper, bool kOverReads, typename Line>
std::int16_t Split(std::string_view text, const Line& line) {
  // Each field and separator is emptied when the split reaches it, and what the last split
  // filled beyond them at the end: one pass over them instead of two.
  const int previous = usedFields;
  Separators[-1].Clear();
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
      Fields[last].Clear();
      Separators[last].Clear();
      newField = false;
    }
    return last < MaxFieldIndex;
  };
  auto finish = [&](char firstOf21st) {
    Fields[MaxFieldIndex].Append(firstOf21st);
    usedFields = MaxFieldIndex + 1;
    return static_cast<std::int16_t>(MaxFieldIndex);
  };

  while (i < length) {
    if (!inQuote) {
      const unsigned char kind = line.KindAt(i);
      if (kind == kDelimiter) {
        const std::size_t stop = line.DelimiterEnd(i + 1);
        AppendRun<false, kOverReads>(Separators[last], chars + i, stop - i);
        i = stop;
        newField = true;
        continue;
      }
      if (kind == kOrdinary) {
        const unsigned char first = static_cast<unsigned char>(chars[i]);
        if (!beginField()) return finish(static_cast<char>(kUpper ? kAsciiUpper[first] : first));
        const std::size_t stop = line.OrdinaryEnd(i + 1);
        AppendRun<kUpper, kOverReads>(Fields[last], chars + i, stop - i);
        i = stop;
        continue;
      }
      inQuote = true;
    } else if (chars[i] != '"') {
      // Inside quotes everything up to the closing quote belongs to the field, case kept; an
      // unclosed quote keeps the rest of the line.
      if (!beginField()) return finish(chars[i]);
      const std::size_t stop = line.QuoteAt(i + 1);
      AppendRun<false, kOverReads>(Fields[last], chars + i, stop - i);
      i = stop;
      continue;
    } else {
      inQuote = false;
    }

    // chars[i] is a quote that opened or closed a quoted part.
    ++i;
    if (!KeepQuotes) continue;
    if (!beginField()) return finish('"');
    Fields[last].Append('"');
  }
  for (int k = last + 1; k < previous; ++k) {
    Fields[k].Clear();
    Separators[k].Clear();
  }
  usedFields = last + 1;
  return static_cast<std::int16_t>(last);
}

template <bool kOverReads, typename Line>
std::int16_t SplitLine(std::string_view text, const Line& line, bool upperCase) {
  return upperCase ? Split<true, kOverReads>(text, line) : Split<false, kOverReads>(text, line);
}

// One saved copy of Fields and Separators: fields 0 to count - 1 and separators -1 to
// count - 1, the only ones that can be non-empty.
struct SavedFields {
  std::array<Text, MaxFieldIndex + 1> fields;
  std::array<Text, kSeparatorCount> separators;
  int count = 0;
};

// The stack keeps its blocks for reuse: the address check saves and restores twice per line.
struct SavedFieldsStack {
  std::vector<std::unique_ptr<SavedFields>> blocks;
  std::size_t depth = 0;
};
SavedFieldsStack savedFields;

HeapText savedDelimiters = nullptr;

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
  // A line that is itself one of the fields (an address split out of its record) would be
  // emptied and overwritten while it is read: it is split from a copy then (which holds 255
  // characters at most, as a text does).
  const std::less<const void*> before;
  const void* start = line.data();
  const bool inFields = !before(start, &Fields) && before(start, &Fields + 1);
  const bool inSeparators = !before(start, &Separators) && before(start, &Separators + 1);
  if (inFields || inSeparators) line = line.substr(0, MaxTextLength);

  if (line.size() <= kMaskedLength) {
    alignas(16) char copy[kMaskedLength + kOverRead];
    detail::CopyChars(copy, line.data(), line.size());
    std::memset(copy + line.size(), 0, kOverRead);
    const std::string_view padded(copy, line.size());
    return SplitLine<true>(padded, MaskedLine(table, copy, line.size()), upperCase);
  }
  return SplitLine<false>(line, ScannedLine(table, line), upperCase);
}

void PushFields() {
  if (savedFields.depth == savedFields.blocks.size()) {
    try {
      savedFields.blocks.push_back(std::make_unique<SavedFields>());
    } catch (const std::bad_alloc&) {
      platform::RuntimeError(203, "saving", "the fields of a line");
    }
  }
  SavedFields& block = *savedFields.blocks[savedFields.depth];
  for (int k = 0; k < usedFields; ++k) block.fields[k] = Fields[k];
  for (int k = -1; k < usedFields; ++k) block.separators[k + 1] = Separators[k];
  block.count = usedFields;
  ++savedFields.depth;
}

void PopFields() {
  if (savedFields.depth == 0) return;
  --savedFields.depth;
  const SavedFields& block = *savedFields.blocks[savedFields.depth];
  // The copies overwrite the first block.count entries; only those past them need emptying.
  for (int k = block.count; k < usedFields; ++k) {
    Fields[k].Clear();
    Separators[k].Clear();
  }
  for (int k = 0; k < block.count; ++k) Fields[k] = block.fields[k];
  for (int k = -1; k < block.count; ++k) Separators[k] = block.separators[k + 1];
  usedFields = block.count;
}

void ClearSavedFields() {
  savedFields.blocks.clear();
  savedFields.blocks.shrink_to_fit();
  savedFields.depth = 0;
}

std::size_t SavedFieldsDepth() { return savedFields.depth; }

void SaveDelimiters() {
  // The slot holds one copy; a second save without a restore must not lose the first block.
  FreeHeapText(savedDelimiters);
  savedDelimiters = TextToHeap(Delimiters);
}

void RestoreDelimiters() {
  Delimiters = TextFromHeap(savedDelimiters);
  FreeHeapText(savedDelimiters);
  savedDelimiters = nullptr;
}

void ResetFieldSplitter() {
  ClearSavedFields();
  ClearAllFields();
  FreeHeapText(savedDelimiters);
  savedDelimiters = nullptr;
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
