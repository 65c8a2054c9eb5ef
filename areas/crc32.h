#pragma once

#include <cstdint>
#include <span>

// The CRC-32 that TIC files and archives carry (the reflected polynomial 0xEDB88320, begun and
// ended with all bits set), taken by a library of the field: ISA-L on x86-64 Linux, libdeflate
// on other Linux processors, zlib on Windows.

namespace areas {

// The CRC of the bytes that follow those whose CRC is crc (0 for the first bytes).
std::uint32_t Crc32(std::uint32_t crc, std::span<const char> bytes);

// The library that computes it, as --version names it ("ISA-L 2.30.0", say).
const char* Crc32Library();

}  // namespace areas
