#pragma once

#include <string>
#include <string_view>
#include <vector>

// For the tests of the screens: the lines one change away from a sound one.

namespace checker::testing {

// Every line made from seed by dropping one character, putting one of changes in its place,
// or putting one of changes before it (or at the end).
inline std::vector<std::string> OneChangeVariants(const std::string& seed,
                                                  std::string_view changes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= seed.size(); ++at) {
    if (at < seed.size()) lines.push_back(seed.substr(0, at) + seed.substr(at + 1));
    for (char c : changes) {
      if (at < seed.size()) lines.push_back(seed.substr(0, at) + c + seed.substr(at + 1));
      lines.push_back(seed.substr(0, at) + c + seed.substr(at));
    }
  }
  return lines;
}

}  // namespace checker::testing
