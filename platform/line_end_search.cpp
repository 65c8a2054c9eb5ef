#include "platform/line_end_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace platform::detail {

namespace {

// The first of the places found from at on, one bit for each byte (or each of its bits for
// the plain search), found not 0; filled where it lies behind the filled bytes.
inline std::size_t FirstOf(std::uint64_t found, std::size_t at, std::size_t filled,
                           int bitsAByte = 1) {
  const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(found) / bitsAByte);
  return place < filled ? place : filled;
}

// Eight bytes at a time, as one number: its bytes that are CR, LF or Ctrl-Z, each as its top
// bit. A byte taken for 0 by the borrow of the byte below it stands above a byte that is 0
// indeed, so that the lowest one found is always a line end. Against a byte at a time, the
// checker's plain path (KV_VECTOR_INSTRUCTIONS=none) takes 0.86 of vettrix /A's time on
// one processor (paired medians of 15 over the bench corpus).
std::size_t SearchPlain(const char* chars, std::size_t at, std::size_t filled) {
  if constexpr (std::endian::native != std::endian::little) {
    while (at < filled && chars[at] != '\r' && chars[at] != '\n' && chars[at] != kCtrlZ) ++at;
    return at;
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  auto zeros = [](std::uint64_t word) { return (word - kOnes) & ~word & kTops; };
  for (; at < filled; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, chars + at, sizeof word);
    const std::uint64_t found = zeros(word ^ (kOnes * '\r')) | zeros(word ^ (kOnes * '\n')) |
                                zeros(word ^ (kOnes * kCtrlZ));
    if (found != 0) return FirstOf(found, at, filled, 8);
  }
  return filled;
}

// The vector searches look at the 64 bytes from at on at once, as one bit set: a line of the
// usual length (up to 127 characters) is found in the same two steps whatever its start, so
// that the step's branch is foreseen.

#if defined(__SSE2__)

// 16 bytes at a time, four to the step: on par with the line ends marked for the whole block
// as it was read (0.99 of vettrix /A's processor time on one processor,
// KV_VECTOR_INSTRUCTIONS=sse2, paired medians of 31).
std::size_t SearchSse2(const char* chars, std::size_t at, std::size_t filled) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
  for (; at < filled; at += 64) {
    std::uint64_t found = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at + 16 * k));
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                        _mm_cmpeq_epi8(v, ctrlZ));
      found |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hits))} << (16 * k);
    }
    if (found != 0) return FirstOf(found, at, filled);
  }
  return filled;
}

#endif

#if defined(__x86_64__) && !defined(_WIN32)
#define KV_SEARCH_AVX2 1

// 32 bytes at a time (not on Windows, whose compiler does not align the stack for 32-byte
// values). Against the line ends marked in a bit set for the whole block as it was read, then
// the next mark looked up from each line's start: 0.92 of vettrix /A's processor time on one
// processor (paired medians of 31 over the bench corpus).
__attribute__((target("avx2"))) std::size_t SearchAvx2(const char* chars, std::size_t at,
                                                       std::size_t filled) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
  for (; at < filled; at += 64) {
    std::uint64_t found = 0;
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + at + 32 * k));
      const __m256i hits =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
                          _mm256_cmpeq_epi8(v, ctrlZ));
      found |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))} << (32 * k);
    }
    if (found != 0) return FirstOf(found, at, filled);
  }
  return filled;
}

#endif

}  // namespace

LineEndSearch LineEndSearchFor(VectorInstructions set) {
#if defined(KV_SEARCH_AVX2)
  if (set >= VectorInstructions::Avx2) return SearchAvx2;
#endif
#if defined(__SSE2__)
  if (set >= VectorInstructions::Sse2) return SearchSse2;
#endif
  (void)set;
  return SearchPlain;
}

}  // namespace platform::detail
