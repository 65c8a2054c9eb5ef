#pragma once

// Letter case of A to Z alone, for every layer: DOS names compare equal under the fold (the
// host layer's lookups and patterns), and a split upper-cases a to z outside quotes. Code page
// 437's own case, accented letters included, is text/strings.h's, built on these.

namespace platform {

// A to Z as a to z; every other byte as it is.
constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// a to z as A to Z; every other byte as it is.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace platform
