#pragma once

#include <cstdint>

// The quote parity that both the fast splitter and the checker's screen of lines take from a
// bit set of quotes.

namespace text {

// For each bit i: the exclusive or of bits 0 to i, so a bit from an opening quote up to the
// one before its closing quote.
constexpr std::uint64_t RunningParity(std::uint64_t word) {
  word ^= word << 1;
  word ^= word << 2;
  word ^= word << 4;
  word ^= word << 8;
  word ^= word << 16;
  word ^= word << 32;
  return word;
}

}  // namespace text
