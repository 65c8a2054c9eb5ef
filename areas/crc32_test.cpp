/*
 * Holds Crc32 to known check values and then to the bitwise reference over generated bytes, in one
 * call and carried across two, so that whichever library the build chose must give the same
 * results.
 */
#include "areas/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/crc32_reference.h"

namespace areas {
namespace {

using fixture::BitwiseCrc32;

std::uint32_t Of(std::string_view bytes) { return Crc32(0, std::span(bytes.data(), bytes.size())); }

TEST(Crc32, TheCheckValues) {
  EXPECT_EQ(Of(""), 0u);
  EXPECT_EQ(Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(Of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, MatchesTheBitwiseReferenceAtEveryLengthAndInPieces) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
  // The lengths fall on and beside 8, 16, 64 and 256.
  for (std::size_t length : {1u, 7u, 8u, 15u, 16u, 63u, 64u, 65u, 255u, 256u, 1000u, 3000u}) {
    const std::string_view part(bytes.data(), length);
    EXPECT_EQ(Of(part), BitwiseCrc32(part)) << length;
    // Taken in two pieces, the CRC goes on from the first.
    const std::size_t cut = length / 3;
    // For length 1 the cut is 0: an empty first piece must leave the CRC at 0.
    const std::uint32_t first = Crc32(0, std::span(part.data(), cut));
    EXPECT_EQ(Crc32(first, std::span(part.data() + cut, length - cut)), BitwiseCrc32(part))
        << length;
  }
}

}  // namespace
}  // namespace areas
