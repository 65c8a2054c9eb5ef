#include "checker/file_line_screen.h"

#include <algorithm>
#include <array>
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

// The checks that a file line's fields need, as CheckFileLine makes them.
constexpr std::size_t MaxFileNameLength = 12;
constexpr std::size_t MaxDescriptionLength = 152;
constexpr std::uint16_t FirstVersionWithCrc = 5;
constexpr std::size_t MaxCrcDigits = 8;
// The longest size that cannot leave the 32-bit range, and the longest address looked at here.
constexpr std::size_t MaxSizeDigits = 9;
constexpr std::size_t MaxAddressLength = 40;
constexpr std::size_t FieldsLookedAt = 8;

// A line is looked at in words of 64 characters, each read whole, past the line's end too
// (the bits there are cut off or never looked at), from the bytes that may be read.
constexpr std::size_t kWordLength = 64;
constexpr std::size_t kWords = 4;  // a line of up to 255 characters

// Where the delimiters and the quotes of a line stand: bit i of word w for character 64w + i.
struct LineMarks {
  std::uint64_t delimiters[kWords];
  std::uint64_t quotes[kWords];
};

// What the 64 characters from a place on are: bit i for the character i places on.
struct WindowClasses {
  std::uint64_t digits;
  std::uint64_t hex;
  std::uint64_t marks;  // ":", "/" and "."
};

#if defined(__SSE2__)

std::uint64_t MaskSse2(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }

__m128i IsSse2(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

void MarkSse2(const char* chars, std::size_t words, LineMarks& marks) {
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t delimiters = 0;
    std::uint64_t quotes = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 64 * w + 16 * b));
      const __m128i found = _mm_or_si128(_mm_or_si128(_mm_or_si128(IsSse2(v, ' '), IsSse2(v, ',')),
                                                      _mm_or_si128(IsSse2(v, ';'), IsSse2(v, '='))),
                                         IsSse2(v, '\t'));
      delimiters |= MaskSse2(found) << (16 * b);
      quotes |= MaskSse2(IsSse2(v, '"')) << (16 * b);
    }
    marks.delimiters[w] = delimiters;
    marks.quotes[w] = quotes;
  }
}

// The 64 bytes at p, which must lie in one object.
WindowClasses ClassifyWindowSse2(const char* p) {
  WindowClasses classes{0, 0, 0};
  for (std::size_t b = 0; b < 4; ++b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i hex =
        _mm_or_si128(digits, _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter));
    // "." and "/" are 2E and 2F.
    const __m128i marks = _mm_or_si128(
        IsSse2(v, ':'), _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                                       _mm_set1_epi8('.')));
    classes.digits |= MaskSse2(digits) << (16 * b);
    classes.hex |= MaskSse2(hex) << (16 * b);
    classes.marks |= MaskSse2(marks) << (16 * b);
  }
  return classes;
}

#endif

#if defined(__x86_64__) && !defined(_WIN32)
#define KV_SCREEN_AVX2 1

// The same, 32 characters at a time: 0.94 of vettrix /A's time with SSE2 on one processor,
// 0.93 of the processor time on all 15 (paired medians of 15 and 11 runs). Not on Windows,
// whose compiler does not align the stack for 32-byte values.
#define KV_AVX2 __attribute__((target("avx2")))

KV_AVX2 inline std::uint64_t MaskAvx2(__m256i m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

KV_AVX2 inline __m256i IsAvx2(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

KV_AVX2 void MarkAvx2(const char* chars, std::size_t words, LineMarks& marks) {
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t delimiters = 0;
    std::uint64_t quotes = 0;
    for (std::size_t b = 0; b < 2; ++b) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + 64 * w + 32 * b));
      const __m256i found =
          _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(IsAvx2(v, ' '), IsAvx2(v, ',')),
                                          _mm256_or_si256(IsAvx2(v, ';'), IsAvx2(v, '='))),
                          IsAvx2(v, '\t'));
      delimiters |= MaskAvx2(found) << (32 * b);
      quotes |= MaskAvx2(IsAvx2(v, '"')) << (32 * b);
    }
    marks.delimiters[w] = delimiters;
    marks.quotes[w] = quotes;
  }
}

KV_AVX2 WindowClasses ClassifyWindowAvx2(const char* p) {
  WindowClasses classes{0, 0, 0};
  for (std::size_t b = 0; b < 2; ++b) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * b));
    const __m256i digit = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i hex = _mm256_or_si256(
        digits, _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter));
    const __m256i marks = _mm256_or_si256(
        IsAvx2(v, ':'),
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xFE))),
                          _mm256_set1_epi8('.')));
    classes.digits |= MaskAvx2(digits) << (32 * b);
    classes.hex |= MaskAvx2(hex) << (32 * b);
    classes.marks |= MaskAvx2(marks) << (32 * b);
  }
  return classes;
}

#endif

std::uint64_t Ones(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The places of the set bits of every byte, in order, and how many there are.
struct BytePlaces {
  std::uint64_t places[256];  // the places as bytes, the first lowest
  std::uint8_t counts[256];
};

constexpr BytePlaces MakeBytePlaces() {
  BytePlaces table{};
  for (int byte = 0; byte < 256; ++byte) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1) table.places[byte] |= std::uint64_t(bit) << (8 * count++);
    }
    table.counts[byte] = static_cast<std::uint8_t>(count);
  }
  return table;
}
constexpr BytePlaces kBytePlaces = MakeBytePlaces();

// Writes from + the place of each set bit of bits at out + count on, in order, and gives the
// new count; up to eight bytes past the last place written are overwritten. Places are below
// 256.
std::size_t WritePlaces(std::uint64_t bits, std::size_t from, std::uint8_t* out,
                        std::size_t count) {
  for (std::size_t b = 0; b < 8; ++b) {
    const unsigned byte = static_cast<unsigned>(bits >> (8 * b)) & 0xFF;
    // No byte carries into the next: every place is below 256.
    const std::uint64_t places =
        kBytePlaces.places[byte] + (from + 8 * b) * std::uint64_t{0x0101010101010101};
    std::memcpy(out + count, &places, sizeof places);
    count += kBytePlaces.counts[byte];
  }
  return count;
}

// A field: where it starts in the line, and its length.
struct Span {
  std::size_t at;
  std::size_t length;
};

// The n bits of a window's class from place on (n + place at most 64).
std::uint64_t Bits(std::uint64_t set, std::size_t place, std::size_t n) {
  return (set >> place) & Ones(n);
}

// An address of the plainest shape, digits ":" digits "/" digits, with "." digits or not,
// every number of at most nine digits (which IsFidoAddress takes, whatever its value). place:
// where it stands in the window; chars: its characters.
bool IsPlainAddress(const WindowClasses& classes, std::size_t place, std::size_t n,
                    const char* chars) {
  const std::uint64_t digits = Bits(classes.digits, place, n);
  const std::uint64_t marks = Bits(classes.marks, place, n);
  // The places of the first three marks (n for none), and whether there are more.
  const std::uint64_t second = marks & (marks - 1);
  const std::uint64_t third = second & (second - 1);
  const std::size_t colon = static_cast<std::size_t>(std::countr_zero(marks));
  const std::size_t slash = static_cast<std::size_t>(std::countr_zero(second));
  const std::size_t dot = third != 0 ? static_cast<std::size_t>(std::countr_zero(third)) : n;
  // Each number from one to nine digits: length - 1 below nine, counted without a sign.
  auto isNumber = [](std::size_t length) { return length - 1 < MaxSizeDigits; };
  return (digits | marks) == Ones(n) && (third & (third - 1)) == 0 && slash < n &&
         isNumber(colon) && isNumber(slash - colon - 1) && isNumber(dot - slash - 1) &&
         (third == 0 || isNumber(n - dot - 1)) && chars[colon] == ':' && chars[slash] == '/' &&
         (third == 0 || chars[dot] == '.');
}

template <void (*Mark)(const char*, std::size_t, LineMarks&),
          WindowClasses (*ClassifyWindow)(const char*)>
bool Screen(std::string_view line, std::size_t readable, const RecordContext& context) {
  const std::size_t length = line.size();
  if (length == 0 || length > text::MaxTextLength) return false;
  const std::size_t words = (length + kWordLength - 1) / kWordLength;
  // A line whose last word would be read past what may be read is looked at in a copy.
  const char* chars = line.data();
  char copy[kWords * kWordLength];
  if (words * kWordLength > readable) {
    const std::size_t kept = std::min(readable, sizeof copy);
    std::memcpy(copy, chars, kept);
    std::memset(copy + kept, 0, sizeof copy - kept);
    chars = copy;
    readable = sizeof copy;
  }
  LineMarks marks;
  Mark(chars, words, marks);

  // The characters of fields: all but the delimiters outside quotes. Their changes, from a
  // delimiter (the line taken to start after one) to a field character or back, are where the
  // fields start and end: field k from the change 2k to the change 2k + 1.
  // The places are written a byte of the set at a time, eight at once from a table, without a
  // branch for each: room for every bit of the line's words, and eight more. (Against a loop
  // over the set bits: 0.92 of vettrix /A's time on one processor, paired medians of 11.)
  std::uint8_t changes[kWords * 64 + 8];
  std::size_t found = 0;
  std::uint64_t carry = 0;   // all ones when the word before ended inside quotes
  std::uint64_t before = 0;  // bit 0: the last character of the word before was a field's
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t inside = text::RunningParity(marks.quotes[w]) ^ carry;
    carry = static_cast<std::uint64_t>(-static_cast<std::int64_t>(inside >> 63));
    const std::size_t from = w * 64;
    const std::uint64_t fieldChars = ~(marks.delimiters[w] & ~inside) & Ones(length - from);
    const std::uint64_t edges = fieldChars ^ ((fieldChars << 1) | before);
    before = fieldChars >> 63;
    found = WritePlaces(edges, from, changes, found);
  }
  // A field that goes on to the line's end ends there; the fields not found are empty.
  changes[found] = static_cast<std::uint8_t>(length);
  Span fields[FieldsLookedAt];
  for (std::size_t k = 0; k < FieldsLookedAt; ++k) {
    fields[k] = 2 * k < found
                    ? Span{changes[2 * k], std::size_t{changes[2 * k + 1]} - changes[2 * k]}
                    : Span{length, 0};
  }
  auto is = [chars](Span field, std::string_view text) {
    return field.length == text.size() &&
           std::memcmp(chars + field.at, text.data(), text.size()) == 0;
  };

  if (fields[0].length == 0 || is(fields[0], "------")) return false;
  if (fields[1].length > MaxFileNameLength || fields[2].length > MaxDescriptionLength) return false;
  if (!context.options.fixNullDesc && is(fields[2], "\"\"")) return false;

  // The numbers, from the size to the dupe sign, are looked at in one window of 64 characters
  // from the size on, which must lie in what may be read.
  const std::size_t base = fields[3].at;
  const std::size_t windowEnd = fields[7].at + fields[7].length;
  if (base + kWordLength > readable || windowEnd > base + kWordLength) return false;
  const WindowClasses window = ClassifyWindow(chars + base);

  // A size of one to nine digits, the first not 0: a number from 1 up.
  const Span size = fields[3];
  if (size.length == 0 || size.length > MaxSizeDigits || chars[size.at] == '0' ||
      Bits(window.digits, 0, size.length) != Ones(size.length)) {
    return false;
  }
  for (const Span address : {fields[4], fields[5]}) {
    if (address.length < 5 || address.length > MaxAddressLength ||
        !IsPlainAddress(window, address.at - base, address.length, chars + address.at)) {
      return false;
    }
  }
  if (context.writerVersion < FirstVersionWithCrc) return true;

  const Span crc = fields[6];
  if (crc.length == 0) return context.options.quietNoCrc;
  if (crc.length > MaxCrcDigits ||
      Bits(window.hex, crc.at - base, crc.length) != Ones(crc.length)) {
    return false;
  }
  return context.options.quietNoCrc || fields[7].length == 0 || is(fields[7], "-$D");
}

}  // namespace

FileLineScreen FileLineScreenFor(platform::VectorInstructions set) {
#if defined(KV_SCREEN_AVX2)
  if (set >= platform::VectorInstructions::Avx2) return Screen<MarkAvx2, ClassifyWindowAvx2>;
#endif
#if defined(__SSE2__)
  if (set >= platform::VectorInstructions::Sse2) return Screen<MarkSse2, ClassifyWindowSse2>;
#endif
  (void)set;
  return nullptr;
}

}  // namespace checker
