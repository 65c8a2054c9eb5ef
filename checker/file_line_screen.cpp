#include "checker/file_line_screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "text/running_parity.h"

namespace checker {

namespace {

// The screen of each set of instructions is one function with its parts built in: 0.92 of
// vettrix /A's processor time against calls to them, on one processor and on all 15 (paired
// medians of 15), 0.85 of the screen's time a line.
#define KV_INLINE [[gnu::always_inline]] inline

// The checks that a file line's fields need, as CheckFileLine makes them.
constexpr std::size_t MaxFileNameLength = 12;
constexpr std::size_t MaxDescriptionLength = 152;
constexpr std::uint16_t FirstVersionWithCrc = 5;
constexpr std::size_t MaxCrcDigits = 8;
// The longest size, and the longest number of an address, that cannot leave the 32-bit range.
constexpr std::size_t MaxNumberDigits = 9;

// A line is looked at in words of 64 characters, each read whole, past the line's end too
// (the bits there are cut off): two words for a line of up to 128 characters (nearly all of
// them), four for a longer one. The fields from the size on are looked at in one window of
// 64, the line's last 63 characters and one more (or its first 64 where it is shorter).
constexpr std::size_t kWordLength = 64;
constexpr std::size_t kWindowLength = kWordLength - 1;
constexpr std::size_t kMostWords = 4;  // a line of up to 255 characters
// A line with fewer bytes after it to read than its words and the 8 bytes read at a
// character need is looked at in a copy.
constexpr std::size_t kCopyLength = kMostWords * kWordLength + 8;

// Where the characters of one class stand in the line: bit i of word w for character 64w + i.
template <std::size_t Words>
struct LineBits {
  std::uint64_t words[Words];
};

// What the 64 characters of the window are: bit i for the character i places on.
struct WindowClasses {
  std::uint64_t delimiters;
  std::uint64_t digits;
  std::uint64_t hex;
  std::uint64_t colons;
  std::uint64_t slashes;
  std::uint64_t dots;
};

// "0" to "9": moved by 80 - "0", they become the ten lowest signed bytes, and no other byte
// does.
constexpr char kDigitsToLowest = 0x80 - '0';
// "a" to "f" (and "A" to "F", which the 20 bit makes small), the same way.
constexpr char kHexLettersToLowest = 0x80 - 'a';

// Every check below gives what it finds wrong, as bits that are not 0 or as a flag, rather
// than stopping there, and the findings are joined by |: a line's shape (a point in the from
// address or none, a dupe sign or none, a session line among the file lines) then costs no
// mispredicted branch, and most checks no comparison either.

// The n lowest bits, n up to 64.
KV_INLINE std::uint64_t Ones(std::size_t n) {
  return ((std::uint64_t{1} << (n & 63)) - 1) | -static_cast<std::uint64_t>(n >= 64);
}

// The place of the lowest set bit of a set that is not empty.
KV_INLINE std::size_t LowestOf(std::uint64_t set) {
  return static_cast<std::size_t>(__builtin_ctzll(set));
}

// The set without its lowest run of ones: adding the lowest bit carries through the run.
KV_INLINE std::uint64_t WithoutLowestRun(std::uint64_t set) {
  return set & (set + (set & (~set + 1)));
}

// Not 0 where set holds a run of ten ones: a number longer than the longest one taken.
static_assert(MaxNumberDigits + 1 == 10);
KV_INLINE std::uint64_t RunsOfTen(std::uint64_t set) {
  const std::uint64_t two = set & (set >> 1);
  const std::uint64_t four = two & (two >> 2);
  const std::uint64_t eight = four & (four >> 4);
  return eight & (eight >> 2);
}

// The place of the lowest set bit (64 * Words for none).
template <std::size_t Words>
KV_INLINE std::size_t Lowest(const LineBits<Words>& set) {
  // Each word's count goes in while the words before it are all clear.
  std::size_t place = 0;
  std::size_t clear = ~std::size_t{0};
  for (std::size_t w = 0; w < Words; ++w) {
    place += static_cast<std::size_t>(std::countr_zero(set.words[w])) & clear;
    clear &= -static_cast<std::size_t>(set.words[w] == 0);
  }
  return place;
}

// The same, in a set of Words words.
template <std::size_t Words>
KV_INLINE LineBits<Words> WithoutLowestRun(const LineBits<Words>& set) {
  LineBits<Words> out;
  std::uint64_t none = ~std::uint64_t{0};  // all ones while the words before are all clear
  std::uint64_t carry = 0;
  for (std::size_t w = 0; w < Words; ++w) {
    const std::uint64_t x = set.words[w];
    const std::uint64_t sum = x + ((x & (~x + 1)) & none) + carry;
    carry = sum < x;  // only one of the two added is not 0
    none &= -static_cast<std::uint64_t>(x == 0);
    out.words[w] = x & sum;
  }
  return out;
}

// Not 0 where the set, one run of ones, is longer than length.
template <std::size_t Words>
KV_INLINE std::uint64_t LongerThan(const LineBits<Words>& run, std::size_t length) {
  // Some bit and the one length places above it both set.
  const std::size_t skip = length / 64;
  const std::size_t shift = length % 64;
  std::uint64_t both = 0;
  for (std::size_t w = 0; w + skip < Words; ++w) {
    const std::uint64_t above = w + skip + 1 < Words ? run.words[w + skip + 1] : 0;
    both |= run.words[w] & ((run.words[w + skip] >> shift) | ((above << 1) << (63 - shift)));
  }
  return both;
}

// The characters at p, as many as n (up to 8), as one number, the first lowest; the 8 bytes
// from p on must be readable.
KV_INLINE std::uint64_t Chars(const char* p, std::size_t n) {
  std::uint64_t chars = 0;
  std::memcpy(&chars, p, sizeof chars);
  return chars & Ones(8 * n);
}

constexpr std::uint64_t CharsOf(std::string_view text) {
  std::uint64_t chars = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    chars = chars << 8 | static_cast<unsigned char>(text[i]);
  }
  return chars;
}

// What the checks from the size on find wrong (not 0), in the window at window whose
// characters inLine are the line's, the size field at at in it.
KV_INLINE std::uint64_t FaultsFromSize(const char* window, std::uint64_t inLine, std::size_t at,
                                       const WindowClasses& classes, const RecordContext& context) {
  // The size field starts after a delimiter outside quotes; the fields from it to the dupe
  // sign are taken as runs of characters between delimiters, quotes or not. Where a quote
  // stands in one of them, that field's check finds it (no number, mark or dupe sign holds
  // one), or the field is not checked and neither are those after it. The window's last bit
  // is past the line, so that no run and no sum below carries out of it.
  std::uint64_t rest = ~classes.delimiters & inLine & ~Ones(at);
  std::uint64_t fields[5];  // size, origin, from, CRC, dupe sign; empty where the line has none
  for (std::uint64_t& field : fields) {
    const std::uint64_t after = WithoutLowestRun(rest);
    field = rest ^ after;
    rest = after;
  }
  const std::uint64_t size = fields[0];
  const std::uint64_t addresses = fields[1] | fields[2];
  const std::uint64_t crc = fields[3];
  const std::uint64_t dupe = fields[4];

  // Both addresses there. The size digits, its first not 0: a number from 1 up. The addresses
  // digits and marks, no mark first, last or beside another, so that every number is there;
  // no number longer than nine digits.
  const std::uint64_t marks = (classes.colons | classes.slashes | classes.dots) & addresses;
  const std::uint64_t firsts = addresses & ~(addresses << 1);
  const std::uint64_t lasts = addresses & ~(addresses >> 1);
  std::uint64_t faults = (fields[2] == 0) | (size & ~classes.digits) |
                         (addresses & ~(classes.digits | marks)) |
                         (marks & ((marks << 1) | firsts | lasts)) |
                         RunsOfTen(classes.digits & (size | addresses)) | (window[at] == '0');
  // Each address's marks: ":", then "/", then "." or none. Adding an address's first bit to
  // the digits (and marks taken) that follow it carries to its next mark, in both addresses
  // at once; with no next mark, to the delimiter after it.
  const std::uint64_t digits = addresses ^ marks;
  const std::uint64_t first = (firsts + digits) & marks;
  const std::uint64_t upToFirst = digits | first;
  const std::uint64_t secondOrEnd = firsts + upToFirst;
  const std::uint64_t second = secondOrEnd & marks;
  const std::uint64_t third = (firsts + (upToFirst | second)) & marks;
  faults |= (secondOrEnd & ~upToFirst & ~marks) | ((classes.colons & addresses) ^ first) |
            ((classes.slashes & addresses) ^ second) | ((classes.dots & addresses) ^ third);

  // From the version with the CRC on: 1 to 8 hexadecimal digits, or none with quietNoCrc;
  // without quietNoCrc, the dupe sign "-$D" or none (a line without the CRC has none). The
  // dupe sign's first place is 61 where there is none, so that its test stays in the window.
  const std::uint64_t loud = -static_cast<std::uint64_t>(!context.options.quietNoCrc);
  const std::size_t dupeAt = LowestOf(dupe | std::uint64_t{1} << (kWordLength - 3));
  const bool dupeSign =
      (dupe == std::uint64_t{7} << dupeAt) & (Chars(window + dupeAt - 1, 4) >> 8 == CharsOf("-$D"));
  const std::uint64_t tail = (crc & ~classes.hex) | (crc & (crc >> MaxCrcDigits)) |
                             (loud & ((crc == 0) | ((dupe != 0) & !dupeSign)));
  return faults |
         (tail & -static_cast<std::uint64_t>(context.writerVersion >= FirstVersionWithCrc));
}

template <std::size_t Words, void (*Mark)(const char*, std::uint64_t*, std::uint64_t*),
          WindowClasses (*ClassifyWindow)(const char*)>
KV_INLINE bool ScreenWords(const char* chars, std::size_t length, const RecordContext& context) {
  const std::size_t windowAt = length > kWindowLength ? length - kWindowLength : 0;

  std::uint64_t delimiters[Words];
  std::uint64_t quotes[Words];
  Mark(chars, delimiters, quotes);
  // The characters of fields: all but the delimiters outside quotes.
  LineBits<Words> fieldChars;
  std::uint64_t carry = 0;  // all ones when the word before ended inside quotes
  for (std::size_t w = 0; w < Words; ++w) {
    const std::uint64_t inside = text::RunningParity(quotes[w]) ^ carry;
    carry = static_cast<std::uint64_t>(-static_cast<std::int64_t>(inside >> 63));
    const std::uint64_t inLine = 64 * w >= length ? 0 : Ones(length - 64 * w);
    fieldChars.words[w] = ~(delimiters[w] & ~inside) & inLine;
  }
  // The area and the name, one run of field characters each, and the description's start lie
  // in the first word (a line where they do not is left to the split).
  const std::uint64_t afterArea = WithoutLowestRun(fieldChars.words[0]);
  const std::uint64_t afterName = WithoutLowestRun(afterArea);
  const std::uint64_t name = afterArea ^ afterName;
  // The 8 characters from the area's and the description's starts lie in the words.
  const std::size_t areaAt = LowestOf(fieldChars.words[0] | std::uint64_t{1} << 63);
  const std::size_t descriptionAt = LowestOf(afterName | std::uint64_t{1} << 63);
  LineBits<Words> fromDescription = fieldChars;
  fromDescription.words[0] = afterName;
  const LineBits<Words> fromSize = WithoutLowestRun(fromDescription);
  const std::size_t sizeAt = Lowest(fromSize);

  // A size field, and the fields from it on in the window; where either is wanting, the
  // places looked at below still lie in the line's words. A line whose area starts with
  // "------" is a session line, or unusual. An empty description, or one that starts with
  // one.
  std::uint64_t faults = (afterName == 0) | (sizeAt >= length) | (sizeAt < windowAt) |
                         (Chars(chars + areaAt, 6) == CharsOf("------")) |
                         (name & (name >> MaxFileNameLength));
  if constexpr (Words * kWordLength > MaxDescriptionLength) {
    LineBits<Words> description;
    for (std::size_t w = 0; w < Words; ++w) {
      description.words[w] = fromDescription.words[w] ^ fromSize.words[w];
    }
    faults |= LongerThan(description, MaxDescriptionLength);
  }
  faults |= !context.options.fixNullDesc & (Chars(chars + descriptionAt, 2) == CharsOf("\"\""));
  // The window is classed only now, so that its classes are not kept through the words': 0.93
  // of the screen's time a line.
  const WindowClasses classes = ClassifyWindow(chars + windowAt);
  faults |= FaultsFromSize(chars + windowAt, Ones(length - windowAt),
                           (sizeAt - windowAt) % kWordLength, classes, context);
  return faults == 0;
}

template <void (*Mark2)(const char*, std::uint64_t*, std::uint64_t*),
          void (*Mark4)(const char*, std::uint64_t*, std::uint64_t*),
          WindowClasses (*ClassifyWindow)(const char*)>
KV_INLINE bool Screen(std::string_view line, std::size_t readable, const RecordContext& context) {
  const std::size_t length = line.size();
  if (length == 0 || length > text::MaxTextLength) return false;
  const std::size_t words = length <= 2 * kWordLength ? 2 : 4;
  // The words, and the 8 bytes read at a field's start, may reach past the line; a line with
  // fewer bytes after it than they need is looked at in a copy, zeros after it.
  const char* chars = line.data();
  char copy[kCopyLength];
  if (readable < std::max(words * kWordLength, length + 7)) {
    std::memcpy(copy, chars, length);
    std::memset(copy + length, 0, sizeof copy - length);
    chars = copy;
  }
  return words == 2 ? ScreenWords<2, Mark2, ClassifyWindow>(chars, length, context)
                    : ScreenWords<4, Mark4, ClassifyWindow>(chars, length, context);
}

#if defined(__SSE2__)

KV_INLINE std::uint64_t MaskSse2(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }

KV_INLINE __m128i IsSse2(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

KV_INLINE __m128i DelimitersSse2(__m128i v) {
  return _mm_or_si128(_mm_or_si128(_mm_or_si128(IsSse2(v, ' '), IsSse2(v, ',')),
                                   _mm_or_si128(IsSse2(v, ';'), IsSse2(v, '='))),
                      IsSse2(v, '\t'));
}

KV_INLINE __m128i DigitsSse2(__m128i v) {
  return _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 10), _mm_add_epi8(v, _mm_set1_epi8(kDigitsToLowest)));
}

KV_INLINE __m128i HexLettersSse2(__m128i v) {
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  return _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 6),
                        _mm_add_epi8(lower, _mm_set1_epi8(kHexLettersToLowest)));
}

template <std::size_t Words>
KV_INLINE void MarkSse2(const char* chars, std::uint64_t* delimiters, std::uint64_t* quotes) {
  for (std::size_t w = 0; w < Words; ++w) {
    std::uint64_t d = 0;
    std::uint64_t q = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 64 * w + 16 * b));
      d |= MaskSse2(DelimitersSse2(v)) << (16 * b);
      q |= MaskSse2(IsSse2(v, '"')) << (16 * b);
    }
    delimiters[w] = d;
    quotes[w] = q;
  }
}

// The 64 bytes at p, which must lie in one object.
KV_INLINE WindowClasses ClassifyWindowSse2(const char* p) {
  WindowClasses classes{0, 0, 0, 0, 0, 0};
  for (std::size_t b = 0; b < 4; ++b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
    const __m128i digits = DigitsSse2(v);
    classes.delimiters |= MaskSse2(DelimitersSse2(v)) << (16 * b);
    classes.digits |= MaskSse2(digits) << (16 * b);
    classes.hex |= MaskSse2(_mm_or_si128(digits, HexLettersSse2(v))) << (16 * b);
    classes.colons |= MaskSse2(IsSse2(v, ':')) << (16 * b);
    classes.slashes |= MaskSse2(IsSse2(v, '/')) << (16 * b);
    classes.dots |= MaskSse2(IsSse2(v, '.')) << (16 * b);
  }
  return classes;
}

bool ScreenSse2(std::string_view line, std::size_t readable, const RecordContext& context) {
  return Screen<MarkSse2<2>, MarkSse2<4>, ClassifyWindowSse2>(line, readable, context);
}

#endif

#if defined(__x86_64__) && !defined(_WIN32)
#define KV_SCREEN_AVX2 1

// The same, 32 characters at a time: 0.87 of vettrix /A's processor time with SSE2 on one
// processor, 0.84 on all 15 (paired medians of 15 and 11 runs). Not on Windows,
// whose compiler does not align the stack for 32-byte values. Its parts are not marked to be
// built in: the compiler builds them into the screen, which is built for AVX2 too. Its bit
// work is built for BMI1 and BMI2 as well (and-not, lowest bit, shifts by any register), which
// the processors with AVX2 have: 0.94 of vettrix /A's processor time on one processor, 0.95 on
// six (paired medians of 61 and 41 runs), 0.92 of the screen's time a line.
#define KV_AVX2 __attribute__((target("avx2,bmi,bmi2")))

KV_AVX2 inline std::uint64_t MaskAvx2(__m256i m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

// Each delimiter and address mark has a low half byte of its own: looked up by it, a byte
// finds the one character it would have to be (a byte from 80 on finds 0, which it is not).
// Against a compare for each character: 0.91 of vettrix /A's processor time on one processor,
// 0.92 on all 15 (paired medians of 15).
KV_AVX2 inline __m256i SeparatorsAvx2(__m256i v) {
  const __m256i table =
      _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', ':', ';', ',', '=', '.', '/', ' ', 0, 0,
                       0, 0, 0, 0, 0, 0, '\t', ':', ';', ',', '=', '.', '/');
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}

KV_AVX2 inline __m256i DelimitersAvx2(__m256i v) {
  const __m256i table = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', 0, ';', ',', '=', 0, 0,
                                         ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', 0, ';', ',', '=', 0, 0);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}

// What each of those characters is, by the same half byte: a delimiter the top bit, ":" the
// next, then "/", then ".".
constexpr char kDelimiterBit = static_cast<char>(0x80);
constexpr char kColonBit = 0x40;
constexpr char kSlashBit = 0x20;
constexpr char kDotBit = 0x10;

KV_AVX2 inline __m256i SeparatorClassesAvx2(__m256i v) {
  const __m256i table = _mm256_setr_epi8(
      kDelimiterBit, 0, 0, 0, 0, 0, 0, 0, 0, kDelimiterBit, kColonBit, kDelimiterBit, kDelimiterBit,
      kDelimiterBit, kDotBit, kSlashBit, kDelimiterBit, 0, 0, 0, 0, 0, 0, 0, 0, kDelimiterBit,
      kColonBit, kDelimiterBit, kDelimiterBit, kDelimiterBit, kDotBit, kSlashBit);
  return _mm256_and_si256(_mm256_shuffle_epi8(table, v), SeparatorsAvx2(v));
}

// One class of the delimiters and address marks, as one bit a byte: the class's bit moved to the
// top.
template <int Shift>
KV_AVX2 inline std::uint64_t ClassMaskAvx2(__m256i classes) {
  return MaskAvx2(_mm256_slli_epi16(classes, Shift));
}

template <std::size_t Words>
KV_AVX2 inline void MarkAvx2(const char* chars, std::uint64_t* delimiters, std::uint64_t* quotes) {
  for (std::size_t w = 0; w < Words; ++w) {
    std::uint64_t d = 0;
    std::uint64_t q = 0;
    for (std::size_t b = 0; b < 2; ++b) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + 64 * w + 32 * b));
      d |= MaskAvx2(DelimitersAvx2(v)) << (32 * b);
      q |= MaskAvx2(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"'))) << (32 * b);
    }
    delimiters[w] = d;
    quotes[w] = q;
  }
}

KV_AVX2 inline WindowClasses ClassifyWindowAvx2(const char* p) {
  WindowClasses classes{0, 0, 0, 0, 0, 0};
  for (std::size_t b = 0; b < 2; ++b) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * b));
    const __m256i separators = SeparatorClassesAvx2(v);
    const __m256i digits = _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10),
                                             _mm256_add_epi8(v, _mm256_set1_epi8(kDigitsToLowest)));
    const __m256i lower = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
    const __m256i letters = _mm256_cmpgt_epi8(
        _mm256_set1_epi8(-128 + 6), _mm256_add_epi8(lower, _mm256_set1_epi8(kHexLettersToLowest)));
    classes.delimiters |= ClassMaskAvx2<0>(separators) << (32 * b);
    classes.colons |= ClassMaskAvx2<1>(separators) << (32 * b);
    classes.slashes |= ClassMaskAvx2<2>(separators) << (32 * b);
    classes.dots |= ClassMaskAvx2<3>(separators) << (32 * b);
    classes.digits |= MaskAvx2(digits) << (32 * b);
    classes.hex |= MaskAvx2(_mm256_or_si256(digits, letters)) << (32 * b);
  }
  return classes;
}

KV_AVX2 __attribute__((flatten)) bool ScreenAvx2(std::string_view line, std::size_t readable,
                                                 const RecordContext& context) {
  return Screen<MarkAvx2<2>, MarkAvx2<4>, ClassifyWindowAvx2>(line, readable, context);
}

#endif

}  // namespace

FileLineScreen FileLineScreenFor(platform::VectorInstructions set) {
#if defined(KV_SCREEN_AVX2)
  if (set >= platform::VectorInstructions::Avx2) return ScreenAvx2;
#endif
#if defined(__SSE2__)
  if (set >= platform::VectorInstructions::Sse2) return ScreenSse2;
#endif
  (void)set;
  return nullptr;
}

}  // namespace checker
