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
#include "text/delimiter_kinds.h"
#include "text/fields_internal.h"
#include "text/piece_split.h"
#include "text/strings.h"

namespace text {

constinit thread_local Text Delimiters{Text::Constant{}, " ,;=\t"};
constinit thread_local bool KeepQuotes = false;

namespace {

using detail::CurrentKinds;
using detail::kAsciiUpper;
using detail::kDelimiter;
using detail::KindTable;
using detail::kOrdinary;
using detail::kQuote;

constexpr std::string_view kStartDelimiters = " ,;=\t";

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

// The block in force and the ones kept for saved fields, for each thread. Until a thread
// splits its first line its fields are those of a block that is never written, the same for
// all: no field. The thread's first block is then its own, and the others are made by
// PushFields and kept for reuse.
struct FieldBlocks {
  std::vector<std::unique_ptr<detail::FieldBlock>> owned;
  std::vector<detail::FieldBlock*> saved;  // the saved-fields stack, newest last
  std::vector<detail::FieldBlock*> spare;  // blocks neither in force nor saved
};
constinit detail::FieldBlock noFieldsYet;
constinit thread_local detail::FieldBlock firstBlock;
thread_local FieldBlocks blocks;

// The copy SaveDelimiters keeps.
struct SavedDelimiters {
  bool held = false;
  Text text{Text::Constant{}, ""};
};
constinit thread_local SavedDelimiters savedDelimiters;

}  // namespace

constinit thread_local detail::FieldBlock* detail::currentFieldBlock = &noFieldsYet;

namespace {

using detail::FieldBlock;

// The block the next split fills: the one in force, unless that is also the newest saved copy,
// which must stay as it is; PushFields has then left a spare block for the split.
// A thread's first split or save moves it from the shared block of no fields to its own
// first block, which holds no field either: the shared one is never written or saved.
void UseOwnBlock() {
  if (detail::currentFieldBlock == &noFieldsYet) detail::currentFieldBlock = &firstBlock;
}

FieldBlock& BlockToFill() {
  UseOwnBlock();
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
  return detail::ScanPieces(block, table, copy, line.size(), KeepQuotes, upperCase);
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

  // A line of up to 16 characters, as an address is, is read in one block from its start
  // when that block does not reach into another page, or lies in the characters of the
  // saved fields (which have room behind every field), and needs one word of bits.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(line.data());
  const bool readable = (address & 4095) <= 4096 - 16 ||
                        (!blocks.saved.empty() && LiesIn(*blocks.saved.back(), line.data()));
  if (n <= 16 && !inBlock && table.piecesPossible && readable) {
    const int fields = detail::SplitShortLine(block, table, line.data(), n, upperCase);
    if (fields >= 0) {
      block.count = fields;
      return static_cast<std::int16_t>(fields - 1);
    }
  }

  if (n <= kMaskedLength && table.piecesPossible &&
      (KeepQuotes || std::memchr(line.data(), '"', n) == nullptr)) {
    int fields = 0;
    if (inBlock) {
      fields = ScanPiecesOfCopy(block, table, line, upperCase);
    } else {
      fields = detail::ScanPieces(block, table, line.data(), n, KeepQuotes, upperCase);
    }
    block.count = fields;
    return static_cast<std::int16_t>(fields - 1);
  }
  return SplitByRuns(block, table, line, inBlock, upperCase);
}

void PushFields() {
  UseOwnBlock();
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
