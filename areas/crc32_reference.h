#pragma once

#include <cstdint>
#include <string_view>

// For the tests: the CRC-32 of zlib and of the TIC files, bit by bit, the reference that the
// library behind Crc32 and the checker's entries are held to.

namespace areas::fixture {

inline std::uint32_t BitwiseCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace areas::fixture
