#include "platform/line_end_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/vector_instructions.h"

namespace platform::detail {
namespace {

TEST(LineEndSearch, FindsWhatAByteByByteSearchFindsWithEachSet) {
  // Bytes near the line ends and the vector compares' edges (0, 31, 32, 127, 128, 255),
  // mostly printable, in blocks of every length up to 300, with line ends behind the filled
  // bytes that must not count: from every place, each set finds the next line end, or the end
  // of the block.
  const char alphabet[] = {'a',
                           ' ',
                           '\t',
                           '\r',
                           '\n',
                           26,
                           27,
                           0,
                           1,
                           31,
                           32,
                           127,
                           static_cast<char>(128),
                           static_cast<char>(255),
                           9,
                           11,
                           12};
  for (const VectorInstructions set :
       {VectorInstructions::None, VectorInstructions::Sse2, VectorInstructions::Avx2}) {
    if (set > UsableVectorInstructions()) continue;
    const LineEndSearch search = LineEndSearchFor(set);
    unsigned state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    for (int round = 0; round < 3'000; ++round) {
      const std::size_t filled = next() % 301;
      std::vector<char> chars(filled + kLineEndRoom, '\n');
      for (std::size_t i = 0; i < filled; ++i) {
        // Runs of printable text with the odd control byte, as in real lines.
        chars[i] = next() % 8 != 0 ? 'x' : alphabet[next() % sizeof alphabet];
      }
      const auto end = chars.begin() + static_cast<std::ptrdiff_t>(filled);
      for (std::size_t at = 0; at <= filled; ++at) {
        const auto found = std::find_if(chars.begin() + static_cast<std::ptrdiff_t>(at), end,
                                        [](char c) { return c == '\r' || c == '\n' || c == 26; });
        ASSERT_EQ(search(chars.data(), at, filled), static_cast<std::size_t>(found - chars.begin()))
            << "set " << static_cast<int>(set) << " round " << round << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace platform::detail
